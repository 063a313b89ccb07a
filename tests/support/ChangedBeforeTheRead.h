#pragma once

#include "core/exchange/FileOps.h"
#include "support/Fixtures.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace quill::test {

// The real file operations, and another program's change made just before
// the lock was had: the file is changed once, as the rewrite, holding the
// lock, first reads it.
class ChangedBeforeTheRead : public FileOps {
public:
    ChangedBeforeTheRead(QString pix, std::function<QByteArray(const QByteArray&)> change)
        : m_pix(std::move(pix)), m_change(std::move(change))
    {
    }

    Result<FileBytes> readFile(const QString& path, Links links) override
    {
        if (path == m_pix && m_change) {
            writeFileOrFail(path, m_change(readFileOrFail(path)));
            m_change = nullptr;
        }
        return FileOps::readFile(path, links);
    }

private:
    QString m_pix;
    std::function<QByteArray(const QByteArray&)> m_change;
};

} // namespace quill::test
