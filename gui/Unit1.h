#pragma once
// The main window: one page per conversion direction, the start button and
// the progress bar. The window holds no conversion logic: it reads its
// controls, calls the conversion of the page showing and follows its progress.
#include "convert/Convert.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWindow;

namespace sxfmif {

// A push button with an integer tag that tells the click handler which
// button was pressed.
class TTagButton : public QPushButton {
public:
    TTagButton(const QString& Caption, int ATag, QWidget* Parent) : QPushButton(Caption, Parent), Tag(ATag) {}
    int Tag;
};

// A page control whose tabs are drawn as push buttons of a fixed width; the
// pages fill the rest of it and one page shows at a time.
class TPageControl : public QWidget {
public:
    static constexpr int TabWidth = 150;
    static constexpr int TabHeight = 23;
    explicit TPageControl(QWidget* Parent);

    QWidget* AddPage(const QString& Caption);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    QWidget* Page(int Index) const { return FPages.at(static_cast<std::size_t>(Index)); }
    QPushButton* Tab(int Index) const { return FTabs.at(static_cast<std::size_t>(Index)); }
    int ActivePageIndex() const { return FActive; }
    void SetActivePageIndex(int Index);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<QWidget*> FPages;
    std::vector<QPushButton*> FTabs;
    int FActive = -1;
};

class TForm1 : public QWidget, public TConvertOwner {
public:
    // Client size at the start and the smallest one allowed.
    static constexpr int DesignWidth = 312;
    static constexpr int DesignHeight = 263;

    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The file-dialog filters in Qt's syntax.
    static QString SxfFilter();
    static QString MifFilter();

    // ---- controls, under their form names ----
    QFrame* Panel1;
    QPushButton* _run;
    QProgressBar* PB1;
    TPageControl* _pc1;
    QWidget* TabSheet1;
    QLabel* Label1;
    QLabel* Label3;
    QLineEdit* _sxf;
    TTagButton* Button1;
    QLineEdit* _out;
    QWidget* TabSheet2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label9;
    QLabel* Label2;
    QLineEdit* _mif;
    QLineEdit* _ssxf;
    TTagButton* Button3;
    TTagButton* Button4;
    QComboBox* _cbscale;
    QLineEdit* _semmin;
    QComboBox* _datatype;
    QGroupBox* GroupBox1;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label10;
    QLabel* Label11;
    QLineEdit* _pntcode;
    QLineEdit* _sqrcode;
    QLineEdit* _lncode;
    QLineEdit* _mrkcode;
    QCheckBox* _keysave;
    QFileDialog* OpenDLG;
    QFileDialog* SD1;

    // ---- what the tests replace ----
    // Shows a file dialog modally; returns the chosen path, empty when the
    // user cancelled.
    std::function<QString(QFileDialog& Dialog)> DialogHook;
    // Shows an error message in the standard error box.
    std::function<void(const QString& Message)> ErrorBoxHook;

    // ---- handlers ----
    void OpenDlgClick(const TTagButton* Sender);
    void _runClick();
    bool Converting() const { return FConverting; }

    // ---- the owner side of a running conversion ----
    void SetProgress(int Percent) override;
    bool ProcessPendingEvents() override;
    TObjectCodeTexts CodeTexts() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void Arrange();
    void RunConversion();
    void ReleaseHeldInput();

    // Client-area geometry of the controls that follow the window's size,
    // as designed; Arrange moves them by the difference in size.
    struct TAnchored {
        QWidget* Control;
        QRect Design;
        bool Stretch; // left, top, right: grows; top, right: moves
    };
    std::vector<TAnchored> FAnchored;

    bool FConverting = false;
    bool FClosing = false;
    // User input that arrived during a conversion; delivered once it ends.
    QPointer<QWindow> FHeldWindow;
    std::vector<std::unique_ptr<QEvent>> FHeldInput;
};

} // namespace sxfmif
