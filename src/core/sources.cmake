set(QUILLMARK_CORE_SOURCES
  core/pix/BmpWriter.cpp core/pix/BmpWriter.h
  core/pix/FileFacts.h
  core/pix/FileIo.h core/pix/FileRead.cpp core/pix/FileWrite.cpp
  core/pix/FileReplacement.cpp core/pix/FileReplacement.h
  core/pix/FileTrust.cpp core/pix/FileTrust.h
  core/pix/GamePaths.cpp core/pix/GamePaths.h
  core/pix/IndexedImage.cpp core/pix/IndexedImage.h
  core/pix/IndexOps.cpp core/pix/IndexOps.h
  core/pix/Palette.cpp core/pix/Palette.h
  core/pix/ParallelWrite.cpp core/pix/ParallelWrite.h
  core/pix/PaletteFiles.cpp core/pix/PaletteFiles.h
  core/pix/PixDocument.cpp core/pix/PixDocument.h
  core/pix/PixEdit.cpp core/pix/FrameNames.cpp core/pix/PixEdit.h core/pix/PixEditParts.h core/pix/PixPack.cpp core/pix/PixPack.h
  core/pix/PixLayout.cpp core/pix/PixLayout.h
  core/pix/PixSignature.h
  core/pix/PixWriter.cpp core/pix/PixWriter.h
  core/pix/PngDeflate.cpp core/pix/PngDeflate.h core/pix/Spares.h
  core/pix/PngWriter.cpp core/pix/PngWriter.h
  core/pix/SystemFiles.h core/pix/SystemFilesShared.cpp
  core/pix/TrustedOpen.h
  core/pix/Result.h
  core/pix/Version.h
)
set(QUILLMARK_CORE_EXCHANGE_SOURCES
  core/exchange/BackupCheck.cpp core/exchange/BackupCheck.h
  core/exchange/BackupParting.cpp core/exchange/BackupParting.h
  core/exchange/BmpImport.cpp core/exchange/BmpImport.h
  core/exchange/BmpRle.cpp core/exchange/BmpRle.h
  core/exchange/ColourMatch.cpp core/exchange/ColourMatch.h
  core/exchange/ExportNames.cpp core/exchange/ExportNames.h
  core/exchange/ExternalEdit.cpp core/exchange/ExternalEdit.h
  core/exchange/ExternalEditFiles.h
  core/exchange/FileLock.h core/exchange/FileLockShared.cpp core/exchange/FileLockShared.h
  core/exchange/FileOps.h core/exchange/FileOpsShared.cpp
  core/exchange/FrameSetRewrite.cpp core/exchange/FrameSetRewrite.h
  core/exchange/FrameImport.cpp core/exchange/FrameImport.h
  core/exchange/ImportPlan.cpp core/exchange/ImportPlan.h
  core/exchange/Manifest.cpp core/exchange/Manifest.h
  core/exchange/NearestEntry.cpp core/exchange/NearestEntry.h
  core/exchange/PictureCodecs.cpp core/exchange/PictureCodecs.h core/exchange/StoredPicture.cpp core/exchange/StoredPicture.h
  core/exchange/PictureColours.cpp core/exchange/PictureColours.h
  core/exchange/PixRewrite.cpp core/exchange/PixRewrite.h
  core/exchange/RewriteSteps.cpp core/exchange/RewriteSteps.h
  core/exchange/RewriteTarget.cpp core/exchange/RewriteTarget.h
  core/exchange/SetExport.cpp core/exchange/SetExport.h
  core/exchange/SetImportPlan.cpp core/exchange/SetImportPlan.h
  core/exchange/TreeExport.cpp core/exchange/TreeExport.h
)
set(QUILLMARK_CORE_GAME_SOURCES
  core/game/CdDrives.cpp core/game/CdDrives.h
  core/game/ConfigFile.cpp core/game/ConfigFile.h
  core/game/GameDir.cpp core/game/GameDir.h
  core/game/Launcher.cpp core/game/Launcher.h
  core/game/SampleGame.cpp core/game/SampleGame.h
)

# What each system does its own way, behind the same headers.
if(WIN32)
  list(APPEND QUILLMARK_CORE_SOURCES
    core/pix/FileFactsWindows.cpp
    core/pix/FileIoWindows.cpp
    core/pix/FileTrustWindows.cpp
    core/pix/SystemFilesWindows.cpp
    core/pix/TrustedOpenWindows.cpp
    core/pix/WindowsFiles.cpp core/pix/WindowsFiles.h
  )
  list(APPEND QUILLMARK_CORE_EXCHANGE_SOURCES
    core/exchange/ExternalEditFilesWindows.cpp
    core/exchange/FileLockWindows.cpp
    core/exchange/FileOpsWindows.cpp
  )
else()
  list(APPEND QUILLMARK_CORE_SOURCES
    core/pix/FileFactsPosix.cpp
    core/pix/FileIo.cpp
    core/pix/FileTrustPosix.cpp
    core/pix/SystemFiles.cpp
    core/pix/TrustedOpen.cpp
  )
  list(APPEND QUILLMARK_CORE_EXCHANGE_SOURCES
    core/exchange/ExternalEditFiles.cpp
    core/exchange/FileLock.cpp
    core/exchange/FileOps.cpp
  )
endif()
