// A layer whose listing breaks off: it delivers the first entries of the real listing, then
// fails as a read error part way would. For the tests of how a job and its front ends report
// a folder they could not list to its end.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/OsLayer.h"

class BrokenListingOs : public OsLayerWrapper {
public:
    explicit BrokenListingOs(size_t nDelivered = 2)
        : OsLayerWrapper(SystemOsLayer()), m_nDelivered(nDelivered)
    {
    }

    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        size_t nSeen = 0;
        const OsError error = m_target.ListDirectory(dir, [&](DirEntry& entry) {
            if (nSeen++ < m_nDelivered)
                sink(entry);
        });
        if (error.Failed())
            return error;
        return m_target.ErrorOf(OsErrorKind::other, dir.strPath);
    }

private:
    size_t m_nDelivered;
};
