// The program's built-in resources.
#pragma once

#include <QIcon>

// The program icon (scalable). Registers the resources on first use: they live in a static
// library, which the linker keeps only when something refers to them.
QIcon ProgramIcon();
