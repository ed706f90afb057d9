// Start-up of the cold-storage management client.
#include "platform/AppInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    QApplication::setApplicationDisplayName(AppInfo::title());

    QMainWindow w;
    w.setObjectName(QStringLiteral("FormMain"));
    w.setWindowTitle(AppInfo::title());
    auto* mdi = new QMdiArea(&w);
    w.setCentralWidget(mdi);
    w.statusBar()->addWidget(new QLabel(QStringLiteral("欢迎使用岚舟冷库管理系统")));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
