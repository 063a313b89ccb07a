#pragma once

#include "core/exchange/SetImportPlan.h"

namespace quill {

// planSetImportWith, each picture read by decodePicture.
Result<SetImportPlan> planSetImport(const QString& pixPath, const QString& dir, const SetImportRule& rule,
                                    const PlanProgress& progress = {});

} // namespace quill
