// Files that a user named. Reading opens only a regular file: a FIFO, a
// device or a folder is refused at once, without waiting on it (a FIFO
// without a writer would block an ordinary open for ever, and a device such
// as /dev/zero never ends). Saving replaces only a regular file, and only
// once the new contents are whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QString>

namespace volmar::imaging {

// Opens `path` into `file` (read only) when it names a regular file, and sets
// `size` to its length. Otherwise returns false with the reason in `error`:
// the system's text for a file that cannot be opened, or "not a regular file".
bool openRegularFile(const QString& path, QFile& file, int64_t& size, QString& error);

// Puts `bytes` in place as the file `path`: they are written into a new
// file beside it, which then takes the name, so that until the whole of them
// has been written the file that was there stays as it was; on any failure
// nothing of the new file is left. The new file has no name while it is
// written (where the file system allows that), so that a save killed
// meanwhile leaves nothing behind either. A target that is not a regular file
// (a FIFO, a device, a socket, a folder, or a symbolic link to one, or a link
// that leads nowhere) is refused with "not a regular file", and nothing is
// created. A symbolic link to a regular file stays a link: the file it leads
// to is replaced, in its own folder, keeping its permissions. Returns false
// with the reason in `error`: the system's text (such as "No space left on
// device") or "not a regular file".
bool replaceRegularFile(const QString& path, const char* bytes, size_t size, QString& error);

// For the tests only. The steps of replaceRegularFile, in their order: the new
// file is open, holds all the bytes, is synced, has a name in the folder, has
// taken the target's name, and the folder that holds the name is synced.
enum class ReplaceStep { Opened, Written, Synced, Named, Replaced, FolderSynced };
// Called at each step (none: nothing is called). FolderSynced is reached only
// when the folder was synced; a save goes on without it where the folder
// cannot be synced.
void setReplaceStepHookForTests(void (*hook)(ReplaceStep));
// false: the new file is written under a hidden name from the start, as on a
// file system that makes no files without a name.
void setUnnamedTemporaryFilesForTests(bool allowed);

}  // namespace volmar::imaging
