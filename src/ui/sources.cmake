set(QUILLMARK_UI_COMMON_SOURCES
  ui/common/AfterFirstPaint.cpp ui/common/AfterFirstPaint.h
  ui/common/AppState.h
  ui/common/BusyCursor.h
  ui/common/DialogParts.h
  ui/common/FileChooser.cpp ui/common/FileChooser.h
  ui/common/LockWait.cpp ui/common/LockWait.h
  ui/common/FileLists.cpp ui/common/FileLists.h ui/common/DrawnParts.cpp ui/common/DrawnParts.h
  ui/common/FontWarmUp.cpp ui/common/FontWarmUp.h
  ui/common/MessageBoxes.cpp ui/common/MessageBoxes.h
  ui/common/PictureBox.cpp ui/common/PictureBox.h
  ui/common/Twips.cpp ui/common/Twips.h
  ui/common/WindowFonts.cpp ui/common/WindowFonts.h
)
set(QUILLMARK_UI_MAIN_SOURCES
  ui/main/BackgroundTask.cpp ui/main/BackgroundTask.h
  ui/main/DocumentHolder.cpp ui/main/DocumentHolder.h
  ui/main/MainWindow.cpp ui/main/MainWindow.h
  ui/main/MainWindowActions.cpp
  ui/main/MainWindowDrops.cpp
  ui/main/MainWindowFrames.cpp
  ui/main/MainWindowRender.cpp
  ui/main/FrameCombo.cpp ui/main/FrameCombo.h
  ui/main/FullScreen.cpp ui/main/FullScreen.h
  ui/main/ImageView.cpp ui/main/ImageView.h
  ui/main/OtherProgramEdit.cpp ui/main/OtherProgramEdit.h
  ui/main/PaletteExportAction.cpp ui/main/PaletteExportAction.h
  ui/main/StatusStrip.cpp ui/main/StatusStrip.h
)
set(QUILLMARK_UI_EXCHANGE_SOURCES
  ui/exchange/ExportFrameDialog.cpp ui/exchange/ExportFrameDialog.h
  ui/exchange/ExportSetDialog.cpp ui/exchange/ExportSetDialog.h
  ui/exchange/FolderChooser.cpp ui/exchange/FolderChooser.h
  ui/exchange/ImportQuestions.cpp ui/exchange/ImportQuestions.h
  ui/exchange/ImportDialog.cpp ui/exchange/ImportDialog.h
  ui/exchange/Preview.cpp ui/exchange/Preview.h
)
set(QUILLMARK_UI_GAME_SOURCES
  ui/game/GameLocationDialog.cpp ui/game/GameLocationDialog.h
  ui/game/GameChange.cpp ui/game/GameChange.h
  ui/game/GameLaunch.cpp ui/game/GameLaunch.h
  ui/game/GameLocator.cpp ui/game/GameLocator.h
  ui/game/OptionsDialog.cpp ui/game/OptionsDialog.h
)
set(QUILLMARK_UI_EDITOR_SOURCES
  ui/editor/Cursors.cpp
  ui/editor/Editor.cpp ui/editor/Editor.h
  ui/editor/EditorCommands.cpp
  ui/editor/EditorLayout.cpp
  ui/editor/EditorSave.cpp
  ui/editor/EditorWidgets.cpp ui/editor/EditorWidgets.h
  ui/editor/EditorWindow.cpp ui/editor/EditorWindow.h
  ui/editor/ImageOps.cpp ui/editor/ImageOps.h
  ui/editor/ToolPictures.cpp ui/editor/ToolPictures.h
  ui/editor/tools/ColourPickerTool.cpp ui/editor/tools/ColourPickerTool.h
  ui/editor/tools/FillTool.cpp ui/editor/tools/FillTool.h
  ui/editor/tools/PencilTool.cpp ui/editor/tools/PencilTool.h
  ui/editor/tools/SelectionTool.cpp ui/editor/tools/SelectionTool.h
  ui/editor/tools/Tool.h
  ui/editor/tools/Tools.cpp ui/editor/tools/Tools.h
)
set(QUILLMARK_UI_HELP_SOURCES
  ui/help/AboutDialog.cpp ui/help/AboutDialog.h
  ui/help/ReadmeDialog.cpp ui/help/ReadmeDialog.h
)

