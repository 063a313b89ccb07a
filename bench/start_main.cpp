// quillmark-bench-start: a program that starts Qt and ends, for the part of a
// command's time that is the process start alone. Built twice: with Qt Core
// only, and linked with Qt Gui as well (as the command line was before its
// PNG codecs became a module), so the benchmark can show what loading Qt Gui
// costs a command that needs none.
#include <QCoreApplication>

#if defined(QUILLMARK_BENCH_WITH_GUI)
#include <QImage>
#endif

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
#if defined(QUILLMARK_BENCH_WITH_GUI)
    // Never run; it only makes the program need Qt Gui, as a use of it would.
    if (argc > 99)
        return QImage(1, 1, QImage::Format_Indexed8).isNull() ? 1 : 0;
#endif
    return 0;
}
