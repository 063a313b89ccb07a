set(QUILLMARK_EDITOR_SOURCES
  editor/Cursors.cpp
  editor/Editor.cpp editor/Editor.h
  editor/EditorCommands.cpp
  editor/EditorLayout.cpp
  editor/EditorSave.cpp
  editor/EditorWidgets.cpp editor/EditorWidgets.h
  editor/EditorWindow.cpp editor/EditorWindow.h
  editor/ImageOps.cpp editor/ImageOps.h
  editor/ToolPictures.cpp editor/ToolPictures.h
  editor/tools/ColourPickerTool.cpp editor/tools/ColourPickerTool.h
  editor/tools/FillTool.cpp editor/tools/FillTool.h
  editor/tools/PencilTool.cpp editor/tools/PencilTool.h
  editor/tools/SelectionTool.cpp editor/tools/SelectionTool.h
  editor/tools/Tool.h
  editor/tools/Tools.cpp editor/tools/Tools.h
)
