#include <QApplication>
#include <QtPlugin>

#include "MainWindow.h"

// A Windows build against a static Qt carries the plug-ins the program needs and registers them
// during static initialisation: the platform, the widget style, and the GIF (busy animation) and
// ICO (window icon) readers. Elsewhere Qt loads its plug-ins from their folders.
#if defined(Q_OS_WIN) && defined(QT_STATIC)
Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
Q_IMPORT_PLUGIN(QModernWindowsStylePlugin)
#else
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)
#endif
Q_IMPORT_PLUGIN(QGifPlugin)
Q_IMPORT_PLUGIN(QICOPlugin)
#endif

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    return application.exec();
}
