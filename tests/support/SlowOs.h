// A layer on which every rename takes a few milliseconds, as on a slow share: a run or an undo
// of a few hundred files lasts long enough to show its progress window.
#pragma once

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/OsLayer.h"

class SlowOs : public OsLayerWrapper {
public:
    SlowOs() : OsLayerWrapper(SystemOsLayer()) {}
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_target.RenameNoReplace(dir, from, to);
    }
};
