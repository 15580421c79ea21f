// The rename for file systems that refuse the no-replace flag (NFS among them): a hard link
// under the new name, which never replaces anything, then the old name removed.
//
// Between the two steps another program may put a file of its own under the old name (save it
// anew, say); removing the old name blindly would delete that file. So the old name is removed
// only while it still names the very file that was linked; otherwise both stay and the rename
// reports it. A kill between the steps leaves the file under both names, which the run's
// journal takes back (undo removes the second name once it sees both are the same file).
#pragma once

#include <string>
#include <string_view>

#include "platform/OsLayer.h"

inline constexpr std::u16string_view kOldNameReplacedText =
    u"Unter dem alten Namen liegt inzwischen eine andere Datei; sie bleibt erhalten, und die "
    u"umbenannte Datei trägt den neuen Namen.";

inline OsError RenameByLinkAndUnlink(OsLayer& os, const DirHandle& dir, std::u16string_view from,
                                     std::u16string_view to)
{
    if (OsError error = os.LinkName(dir, from, to); error.Failed())
        return error;
    FileIdentity linked;
    FileIdentity old;
    OsError error = os.GetFileIdentity(dir, to, linked);
    if (!error.Failed())
        error = os.GetFileIdentity(dir, from, old);
    if (!error.Failed() && !(old == linked)) {
        std::u16string path = dir.strPath;
        path += os.Traits().paths.cSeparator;
        path += from;
        return OsError{OsErrorKind::other, 0, std::move(path),
                       std::u16string(kOldNameReplacedText)};
    }
    if (!error.Failed())
        error = os.RemoveName(dir, from);
    if (error.Failed()) {
        // The file keeps its old name only; the new one goes if it is still the linked file.
        FileIdentity now;
        if (!os.GetFileIdentity(dir, to, now).Failed() && now == linked &&
            !os.GetFileIdentity(dir, from, old).Failed() && old == linked)
            os.RemoveName(dir, to);
    }
    return error;
}
