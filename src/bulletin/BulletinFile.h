// The .MEC bulletin file: header copy, head, body lines, tail.
#pragma once
#include <string>

#include "host/BuildInfo.h"
#include "host/Identity.h"
#include "host/Walk.h"
#include "records/Records.h"

inline const std::string kCreditLine = std::string("[lightcyan]Made with ") + kNameAndVersion + " by Kalderon (c) 2026";
inline const std::string kPressEnterLine = "                        [enter]";
constexpr int kBodyWidth = 75;

// The bulletin is written under a name of its own beside the file it
// replaces (the partial file) and takes that file's place only once it is
// complete: callers never see half a bulletin, and a run that ends early
// leaves the old one as it was.
// The descriptor (and with it the lock) is let go on every way out.
struct BulletinFile {
    Fd fd;
    std::string hostPath;     // the output path resolved (a symbolic link, maybe)
    std::string target;       // the file replaced: the one a link names
    std::string partialPath;  // target + ".partial", where the lines go as they are typed
    Fd folder;                // the target's folder, where every name below is looked up
    std::string targetName, partialName;
    Identity writer;          // whose rights the bulletin is written with
    bool replaces = false;    // the target exists
    std::string name;         // for messages: the DOS path and the host path
    std::string ownerNote;    // the owner or group of the replaced file this run could not keep
};

// Opens the header, then creates the partial file (replacing one an earlier
// run left; refusing one that another run holds) and copies the header into
// it. The partial file has the replaced file's mode, owner and group as far
// as the run may give them. A header that cannot be read, an
// output that is no regular file, or one that is the header or the
// configuration (configHostPath) itself, fails with nothing written. A write
// that fails leaves the partial file cut back to its last whole line.
// The header is read with headerReader's rights (the configuration's owner;
// none given: the run's own); in a run by root a header anyone may change
// is refused. The bulletin is written with the rights of its folder's owner.
void OpenBulletin(BulletinFile& file, const std::string& outputPath, const std::string& headerFilePath,
          const std::string& configHostPath = "", const Identity* headerReader = nullptr);
void WriteHead(BulletinFile& file, const BulletinOptions& options);
// Appends one body line and hands it to the operating system at once.
void WriteBodyLine(BulletinFile& file, const BulletinOptions& options, const std::string& text);
void WriteTail(BulletinFile& file, const BulletinOptions& options);
// Closes the complete bulletin and renames it over the file it replaces
// (keeping that file's permission bits).
void CloseBulletin(BulletinFile& file);

// The title centred in a 61-character field.
std::string TitleField(const std::string& title);
// "[pause pause ...]" with 2N words, or empty for no pause.
std::string PauseLine(int pauseSeconds);
std::string BodyLine(const BulletinOptions& options, const std::string& text);

// Copies a header stream to the bulletin with the line-reader rules: a line
// ends at CR (with a LF right after it), LF is data, so is a CR right after a
// LF, NUL is dropped, Ctrl-Z ends the file, and every line gets CR LF.
// Works in bounded memory on streams of any size.
void CopyHeader(int fromFd, int toFd, const std::string& toName);

