#pragma once

// What the Windows file code shares: wide paths, the system's own words for
// a failure, and the link between a CRT descriptor (what FileHandle holds,
// so QFile can adopt it as it does on POSIX) and the system's HANDLE.

#include "core/pix/Result.h"
#include "core/pix/SystemFiles.h"

#include <QString>

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quill::windows {

// The path as the wide-character calls take it: every letter of the name
// kept, whatever the system's code page.
std::wstring widePath(const QString& path);

// The errno a POSIX system gives for the same failure: what an Error's
// systemCode holds on every system, so callers tell "not there" alike.
int errnoOf(DWORD error);

// The system's description of GetLastError()'s value.
QString errorText(DWORD error);
Error failure(const QString& what, const QString& path, DWORD error);

// CON, NUL, PRN, AUX, COM1-9, LPT1-9 (with or without an extension, in any
// folder): names that open a device wherever they are written.
bool isReservedDeviceName(const QString& path);

HANDLE handleOf(const FileHandle& file);
HANDLE handleOf(int fd);
// Gives the handle to a new descriptor; closes it when none can be had.
Result<FileHandle> adopt(HANDLE handle, const QString& path);

// Every sharing mode: a reader elsewhere never stops a replacement, and a
// file we hold open can still be renamed over or deleted.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openExisting(const QString& path, DWORD access, DWORD flags = FILE_ATTRIBUTE_NORMAL);

} // namespace quill::windows
