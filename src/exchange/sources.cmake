set(QUILLMARK_EXCHANGE_CORE_SOURCES
  exchange/ExportNames.cpp exchange/ExportNames.h
  exchange/SetExport.cpp exchange/SetExport.h
)
