set(QUILLMARK_HELP_SOURCES
  help/AboutForm.cpp help/AboutForm.h
  help/ReadmeForm.cpp help/ReadmeForm.h
)
