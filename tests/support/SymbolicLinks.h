#pragma once

#include <QtGlobal>
#include <QTest>

// A case that needs a symbolic link skips on Windows: QFile::link makes a
// shortcut (.lnk) there, a file of its own that no file call follows, and a
// real link needs a right ordinary users lack.
#ifdef Q_OS_WIN
#define QUILLMARK_NEEDS_SYMBOLIC_LINKS() QSKIP("QFile::link makes a shortcut on Windows, not a symbolic link")
#else
#define QUILLMARK_NEEDS_SYMBOLIC_LINKS() \
    do {                                 \
    } while (false)
#endif
