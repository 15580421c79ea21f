// Tests as an ordinary user even when they run as root.
#pragma once

#include <unistd.h>

// Makes permissions bite also when the tests run as root (as CI does): the effective user
// and group become "nobody" for the lifetime of the object and return to root afterwards.
class ScopedUnprivileged {
public:
    ScopedUnprivileged()
    {
        if (geteuid() != 0)
            return;
        m_bDropped = setegid(65534) == 0 && seteuid(65534) == 0;
        m_bOk = m_bDropped;
    }
    ~ScopedUnprivileged()
    {
        if (m_bDropped) {
            seteuid(0);
            setegid(0);
        }
    }
    bool Ok() const { return m_bOk; }

private:
    bool m_bDropped = false;
    bool m_bOk = true;
};
