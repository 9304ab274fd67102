// The desktop program: the main window and the message loop until it closes.
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    sxfmif::TForm1 form;
    form.show();
    return QApplication::exec();
}
