// A Qt line edit that prints what it holds when Return is pressed, then quits: the Qt client
// of the input-method tests. Usage: qt_entry TITLE
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("qt_entry"));
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
        std::fputs(edit.text().toUtf8().constData(), stdout);
        std::fflush(stdout);
        app.quit();
    });
    edit.show();
    return app.exec();
}
