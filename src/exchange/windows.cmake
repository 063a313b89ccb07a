set(QUILLMARK_EXCHANGE_WINDOW_SOURCES
  exchange/ExportForm.cpp exchange/ExportForm.h
  exchange/ExportSet.cpp exchange/ExportSet.h
  exchange/ImportWindow.cpp exchange/ImportWindow.h
  exchange/Preview.cpp exchange/Preview.h
)
