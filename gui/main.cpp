// The desktop program: the main window and the message loop until it closes.
//
// One switch that users do not need: --bench-mif2sxf MIF SXF [RUNS] runs the
// MIF/MID to SXF conversion RUNS times through the window (its settings at
// their initial values, the start button's code path) and as many times
// through the bare conversion the command line uses, prints the best time of
// each and quits.
#include "Unit1.h"

#include "convert/Convert.h"

#include <QApplication>
#include <QComboBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

int Bench(sxfmif::TForm1& Form, const QString& Mif, const QString& Sxf, int Runs) {
    using Clock = std::chrono::steady_clock;
    Form.show();
    QCoreApplication::processEvents();
    Form._pc1->SetActivePageIndex(1);
    Form._mif->setText(Mif);
    Form._ssxf->setText(Sxf);
    double window = 1e300;
    double bare = 1e300;
    for (int i = 0; i < Runs; ++i) {
        auto start = Clock::now();
        if (!Form.RunOnce()) {
            std::fputs("sxfmif-gui: the conversion through the window failed\n", stderr);
            return 1;
        }
        window = std::min(window, std::chrono::duration<double>(Clock::now() - start).count());

        sxfmif::TMifToSxfSettings settings;
        settings.MifPath = Mif.toStdString();
        settings.SxfPath = Sxf.toStdString();
        sxfmif::TConvertOwner owner;
        start = Clock::now();
        sxfmif::ConvertMifToSxf(settings, owner);
        bare = std::min(bare, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("window %.3f s\ncommand line %.3f s\nratio %.3f\n", window, bare, window / bare);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const sxfmif::msg::TLanguage language = sxfmif::WindowLanguage();
    // Qt's own dialogs (file dialogs, message boxes) in the window's language.
    QTranslator qtTexts;
    if (language == sxfmif::msg::TLanguage::Russian) {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTexts);
    }
    sxfmif::TForm1 form(nullptr, language);

    const QStringList args = QApplication::arguments();
    if (args.size() >= 4 && args[1] == QStringLiteral("--bench-mif2sxf")) {
        int runs = 3;
        if (args.size() >= 5) {
            const std::string text = args[4].toStdString();
            std::from_chars(text.data(), text.data() + text.size(), runs);
        }
        return Bench(form, args[2], args[3], std::max(1, runs));
    }
    form.show();
    return QApplication::exec();
}
