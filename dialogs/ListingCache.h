// The last listing of one directory, kept for the previews that follow it: a change of the
// pattern, the fixed text, the correction or the check box builds the preview again from
// this listing instead of reading the folder once more. Every other call goes to the system.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/OsLayer.h"

class ListingCache : public OsLayerWrapper {
public:
    // Keeps the listing of dir only; other directories are listed as usual.
    ListingCache(OsLayer& target, std::u16string dir)
        : OsLayerWrapper(target), m_strDir(std::move(dir))
    {
    }

    const std::u16string& Directory() const { return m_strDir; }

    // The first complete listing of the directory is kept and given again to every later
    // call; a listing that failed part way is not kept.
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        if (dir.strPath != m_strDir)
            return m_target.ListDirectory(dir, sink);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bKept) {
                for (const DirEntry& entry : m_entries) {
                    DirEntry copy = entry;
                    sink(copy);
                }
                return {};
            }
        }
        std::vector<DirEntry> entries;
        OsError error = m_target.ListDirectory(dir, [&](DirEntry& entry) {
            entries.push_back(entry);
            sink(entry);
        });
        if (!error.Failed()) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_entries = std::move(entries);
            m_bKept = true;
        }
        return error;
    }

private:
    const std::u16string m_strDir;
    std::mutex m_mutex;
    bool m_bKept = false;
    std::vector<DirEntry> m_entries;
};
