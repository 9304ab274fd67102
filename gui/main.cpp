// The desktop program: the main window and the message loop until it closes.
//
// One switch that users do not need: --bench-mif2sxf MIF SXF [RUNS] runs the
// MIF/MID to SXF conversion RUNS times through the window (data type 0, the
// other settings at their initial values, the start button's code path) and
// as many times through the bare conversion the command line uses, prints the
// best time of each and quits. Another, --bench-preview FILE [mif], opens the
// preview of FILE (an SXF file, or a MIF/MID pair with "mif") on its own,
// and prints the time to its first drawing and to the end of the reading
// and drawing, the process's memory at its peak and after the preview
// closed, and quits.
#include "Unit1.h"
#include "uPreview.h"

#include "convert/Convert.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Wall-clock and processor seconds of one call.
struct TTimes {
    double Wall = 1e300;
    double Cpu = 1e300;
};

template <class F>
bool Measure(TTimes& Best, F&& Run) {
    using Clock = std::chrono::steady_clock;
    const std::clock_t cpu = std::clock();
    const auto start = Clock::now();
    if (!Run()) return false;
    Best.Wall = std::min(Best.Wall, std::chrono::duration<double>(Clock::now() - start).count());
    Best.Cpu = std::min(Best.Cpu, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    return true;
}

int Bench(sxfmif::TForm1& Form, const QString& Mif, const QString& Sxf, int Runs) {
    Form.show();
    QCoreApplication::processEvents();
    Form._pc1->SetActivePageIndex(1);
    Form._mif->setText(Mif);
    Form._ssxf->setText(Sxf);
    // Data type 0 on both sides, as the command-line benchmark runs it.
    Form._datatype->setCurrentIndex(1);
    TTimes window;
    TTimes bare;
    // Alternating, each run into a fresh file, so that neither side pays
    // for replacing the other's output or for a colder cache.
    for (int i = 0; i < 2 * Runs; ++i) {
        QFile::remove(Sxf);
        const bool ok = (i % 2 == 0) == (i / 2 % 2 == 0) ? Measure(window, [&] { return Form.RunOnce(); })
                                                         : Measure(bare, [&] {
                                                               sxfmif::TMifToSxfSettings settings;
                                                               settings.MifPath = Mif.toStdString();
                                                               settings.SxfPath = Sxf.toStdString();
                                                               settings.DataTypeIndex = 0;
                                                               sxfmif::TConvertOwner owner;
                                                               sxfmif::ConvertMifToSxf(settings, owner);
                                                               return true;
                                                           });
        if (!ok) {
            std::fputs("sxfmif-gui: the conversion through the window failed\n", stderr);
            return 1;
        }
    }
    QFile::remove(Sxf);
    std::printf("window: %.3f s elapsed, %.3f s processor\n", window.Wall, window.Cpu);
    std::printf("command line: %.3f s elapsed, %.3f s processor\n", bare.Wall, bare.Cpu);
    std::printf("ratio: %.2f elapsed, %.2f processor\n", window.Wall / bare.Wall, window.Cpu / bare.Cpu);
    return 0;
}

// The process's resident memory, now (VmRSS) or at its peak (VmHWM), in
// megabytes; 0 where /proc does not tell.
double MemoryMb(const char* Field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(Field)) continue;
        const QByteArray kb = line.mid(static_cast<int>(std::strlen(Field))).trimmed().split(' ').value(0);
        double value = 0;
        std::from_chars(kb.data(), kb.data() + kb.size(), value);
        return value / 1024;
    }
    return 0;
}

int BenchPreview(const QString& Path, bool Mif, sxfmif::msg::TLanguage Language) {
    using Clock = std::chrono::steady_clock;
    auto* preview = new sxfmif::TPreviewForm(Language);
    preview->show();
    QCoreApplication::processEvents();
    const double before = MemoryMb("VmRSS:");
    const auto start = Clock::now();
    try {
        preview->OpenFile(Path, Mif);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sxfmif-gui: %s\n", e.what());
        return 1;
    }
    // The first batch drawn.
    while (preview->Data().Objects.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    preview->View()->repaint();
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    while (preview->Loading() || !preview->View()->AllDrawn()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        preview->View()->repaint();
    }
    const double end = std::chrono::duration<double>(Clock::now() - start).count();
    const sxfmif::TMapData& data = preview->Data();
    const std::size_t objects = data.Objects.size();
    std::printf("points: %zu, texts: %zu, held: %.0f MB\n", data.Points.size(), data.Texts.size(),
                static_cast<double>(data.Bytes()) / (1024 * 1024));
    const double peak = MemoryMb("VmHWM:");
    preview->close();
    QCoreApplication::processEvents();
    const double after = MemoryMb("VmRSS:");
    std::printf("objects: %zu\n", objects);
    std::printf("first drawing: %.3f s, end: %.3f s\n", first, end);
    std::printf("memory: %.0f MB with the empty preview shown, %.0f MB at the peak, %.0f MB after the preview closed\n", before, peak, after);
    delete preview;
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
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("--bench-preview"))
        return BenchPreview(args[2], args.size() >= 4 && args[3] == QStringLiteral("mif"), language);
    sxfmif::TForm1 form(nullptr, language);

    if (args.size() >= 4 && args[1] == QStringLiteral("--bench-mif2sxf")) {
        int runs = 3;
        if (args.size() >= 5) {
            const std::string text = args[4].toStdString();
            std::from_chars(text.data(), text.data() + text.size(), runs);
        }
        return Bench(form, args[2], args[3], std::max(1, runs));
    }
    form.Remember();
    // files or folders named on the command line ("Open with"): their page
    QStringList paths = args.mid(1);
    paths.removeIf([](const QString& a) { return a.startsWith(QLatin1Char('-')); });
    if (!paths.isEmpty()) form.OpenPaths(paths);
    form.show();
    return QApplication::exec();
}
