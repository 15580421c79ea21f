// Whether a job only shows what it would do or does it.
#pragma once

enum class JobMode { preview, run };
