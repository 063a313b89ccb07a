#include "ui/common/LockWait.h"

#include "core/exchange/FileLock.h"
#include "core/exchange/RewriteTarget.h"

#include <QDir>
#include <QProgressDialog>
#include <QTimer>

#include <cerrno>
#include <chrono>

namespace quill {

namespace {

// Often enough that the rewrite follows the other program at once.
constexpr int kRetryMs = 100;

// Taken and let go at once, never waited for: whether another program holds
// the file's lock at this moment.
bool heldByAnother(const QString& lockPath, const QString& pix)
{
    const Result<FileLock> lock = FileLock::acquire(lockPath, pix, std::chrono::milliseconds(0));
    return !lock && lock.failure().kind == ErrorKind::System && lock.failure().systemCode == EWOULDBLOCK;
}

} // namespace

bool waitWhileFileBusy(QWidget* parent, const QString& pixPath)
{
    const Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target || !heldByAnother(target->lock, target->pix))
        return true;
    QProgressDialog wait(QStringLiteral("%1 is in use: another program is changing it.\n\nWaiting for it to finish...")
                             .arg(QDir::toNativeSeparators(pixPath)),
                         QStringLiteral("Cancel"), 0, 0, parent);
    wait.setObjectName(QStringLiteral("LockWait"));
    wait.setWindowTitle(QStringLiteral("Quillmark"));
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(0);
    QTimer retry;
    retry.setInterval(kRetryMs);
    QObject::connect(&retry, &QTimer::timeout, &wait, [&] {
        if (!heldByAnother(target->lock, target->pix))
            wait.accept();
    });
    retry.start();
    return wait.exec() == QDialog::Accepted;
}

} // namespace quill
