/*
 * Plans a set import by giving the shared planner decodePicture as its decoder.
 */
#include "images/BatchImport.h"

#include "images/PictureImport.h"

namespace quill {

Result<SetImportPlan> planSetImport(const QString& pixPath, const QString& dir, const SetImportRule& rule, const PlanProgress& progress)
{
    return planSetImportWith(decodePicture, pixPath, dir, rule, progress);
}

} // namespace quill
