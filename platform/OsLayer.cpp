// Selection of the layer in use, shared by every platform.
#include "platform/OsLayer.h"

namespace {
OsLayer* g_pCurrent = nullptr;
}

OsLayer& CurrentOsLayer()
{
    return g_pCurrent ? *g_pCurrent : SystemOsLayer();
}

ScopedOsLayer::ScopedOsLayer(OsLayer& layer) : m_pPrevious(g_pCurrent)
{
    g_pCurrent = &layer;
}

ScopedOsLayer::~ScopedOsLayer()
{
    g_pCurrent = m_pPrevious;
}
