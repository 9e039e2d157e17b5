" MECCA sources, .mec in any letter case (BULLETIN.MEC too): read and
" written as code page 437, byte for byte. The encoding is chosen before the
" file is read (set on a buffer already read, it would change the bytes on
" save) and given back after; no line end is added to a file without one.
autocmd BufReadPre *.[mM][eE][cC] let g:mecca_fileencodings = &fileencodings | set fileencodings=cp437
autocmd BufReadPost *.[mM][eE][cC] if exists('g:mecca_fileencodings') | let &fileencodings = g:mecca_fileencodings | unlet g:mecca_fileencodings | endif
autocmd BufNewFile,BufRead *.[mM][eE][cC] setfiletype mecca | setlocal nofixendofline
