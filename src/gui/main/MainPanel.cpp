/*
 * Builds the Main panel's widgets at fixed positions and keeps them in step with the model. The
 * constructor lays out the introduction, the fact rows with their three buttons, the command row
 * and the status line. It then paints the model's current values and registers the panel as the
 * model's observer. Button clicks, and Enter on the command list, go through Handle to m_core or
 * m_commands, so a thrown std::exception ends the command through FailCommand. m_core gets m_jobs
 * as its job runner. The destructor unregisters the observer, so no change reaches a destroyed
 * panel.
 */
#include "gui/main/MainPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <exception>

#include "gui/kit/KitAccessible.h"
#include "gui/kit/ctrl_SkinableButton.h"

namespace {
constexpr const char* kIntro =
    "Browse a FLS file and then execute a command on it. A FLS file contains the URLs for web mode, or "
    "file paths for local mode. If you run a command 'Scan' it'll scan for you automatically depending on "
    "a FLS type. There are 2 types for each mode.";

// Laid out for the 11 px application font: four lines of introduction, twelve fact rows of 14 px,
// then the command row and the status line, inside the 465 x 313 panel.
constexpr int kMargin = 8;
// 449 is the 465 px panel less a margin of 8 on each side.
constexpr int kInnerWidth = 449;
const QRect kIntroRect(kMargin, 17, kInnerWidth, 52);
// The frame spans y 70 to 257, which ends just above the command row at 261.
const QRect kFactsFrameRect(kMargin, 70, kInnerWidth, 187);
constexpr int kFirstRowTop = 16;
// Row n starts at 16 + 14n inside the frame. The last row, 11, starts at 170 and ends at 184,
// inside the frame's 187.
constexpr int kRowHeight = 14;
constexpr int kCaptionLeft = 8;
constexpr int kCaptionWidth = 160;
constexpr int kValueLeft = 170;
constexpr int kButtonWidth = 64;
// 449 - 8 - 64 = 377, so the buttons end at the same right margin as the long values.
constexpr int kButtonLeft = kInnerWidth - kMargin - kButtonWidth;
constexpr int kButtonGap = 4;
// The three buttons stand beside the short counts; the long texts above them get the full width.
constexpr int kFirstRowBesideButtons = 5;
constexpr int kCommandRowTop = 261;
// The status line sits below the command row at y 289 and ends at 305, inside the 313 px panel.
const QRect kStatusRect(kMargin, 289, kInnerWidth, 16);

// Ties each fact to its caption and to the label's object name.
struct FactRow {
    MainFact fact;
    const char* caption;
    const char* name;
};

// A row's position in this table is its screen row, except Rules: listed at index 10, it is drawn
// at kRulesRow.
constexpr FactRow kFactRows[] = {
    {MainFact::Folder, "Folder:", "lblFolderSMS"},
    {MainFact::FileName, "FLS file name:", "lblFnameSMS"},
    {MainFact::Size, "Filesize in bytes:", "lblFsizeSMS"},
    {MainFact::LastModified, "Last modified:", "lblLmSMS"},
    {MainFact::Type, "FLS type:", "lblFtypeSMS"},
    {MainFact::Rows, "Number of rows in a FLS file:", "lblFrowsSMS"},
    {MainFact::Errors, "Rows with errors:", "lblFerrorRowsSMS"},
    {MainFact::Differences, "Rows with differences:", "lblDiffsSMS"},
    {MainFact::Duplicates, "Duplicate rows:", "lblFduplicateRowsSMS"},
    {MainFact::Comments, "Commented rows:", "lblFcommentedRowsSMS"},
    {MainFact::Rules, "Exclusion rules:", "lblRulesSMS"},
};
// The integrity check has no MainFact; it takes row 10, the index Rules holds in the table.
constexpr int kIntegrityRow = 10;
// The rules come last: a list without them leaves no gap above the integrity check.
constexpr int kRulesRow = 11;

QString FromBytes(const std::string& text) {
    // The length is passed explicitly, so the whole std::string is converted from the local 8-bit
    // encoding.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// A value label that shows what fits, with an ellipsis, rather than a clipped word; a long path
// keeps both its ends. text() is always the whole value, and the tooltip shows it when cut.
class ValueLabel : public QLabel {
public:
    ValueLabel(QWidget* parent, const char* name, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode) {
        setObjectName(name);
        // A file name is never markup.
        setTextFormat(Qt::PlainText);
    }

    void SetValue(const QString& value) {
        setText(value);
        // The tooltip is set only when the full text is wider than the label. Otherwise it is
        // cleared, so a longer earlier value's tooltip does not linger.
        setToolTip(fontMetrics().horizontalAdvance(value) > contentsRect().width() ? value : QString());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Eliding at every paint re-fits the text after a resize without another SetValue. A value
        // that fits uses the stock painting.
        const QString shown = fontMetrics().elidedText(text(), m_mode, contentsRect().width());
        if (shown == text())
            return QLabel::paintEvent(event);
        QPainter painter(this);
        // Drawing with the label's own alignment, palette and enabled state makes a cut value look
        // like an uncut one.
        style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                              shown, foregroundRole());
    }

private:
    Qt::TextElideMode m_mode;
};

ValueLabel* AsValue(QLabel* label) {
    // The cast is valid only for labels made as ValueLabel: every fact label, the integrity label
    // and the status line.
    return static_cast<ValueLabel*>(label);
}

// Enter on the closed command list runs the chosen command, as Run does.
class EnterRuns : public QObject {
public:
    // Parenting the filter to the list ties its lifetime to the list it watches.
    EnterRuns(QComboBox* list, std::function<void()> run) : QObject(list), m_run(std::move(run)) {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Return or Enter runs the command; the keypad flag is ignored so the keypad's
        // Enter counts. Shift+Enter and similar keys pass on unhandled.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The key is swallowed even when the list is disabled; it just runs nothing.
        if (static_cast<QComboBox*>(watched)->isEnabled())
            m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

ctrl_SkinableButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* button = new ctrl_SkinableButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(geometry);
    return button;
}
}  // namespace

MainPanel::MainPanel(QWidget* parent, AppState& state, Host& host, MainWindowLink& window)
    : QGroupBox("Main", parent), m_core(state, host, m_model, window), m_commands(m_core) {
    setObjectName("fraSMS");

    lblIntroSMS = new QLabel(kIntro, this);
    lblIntroSMS->setObjectName("lblIntroSMS");
    lblIntroSMS->setWordWrap(true);
    lblIntroSMS->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblIntroSMS->setGeometry(kIntroRect);

    BuildFacts();
    BuildCommandRow();

    lblStatusSMS = new ValueLabel(this, "lblStatusSMS", Qt::ElideRight);
    lblStatusSMS->setGeometry(kStatusRect);
    SetKitStatusLine(lblStatusSMS);

    // Show what the model holds now, then follow it.
    for (const FactRow& row : kFactRows)
        OnFactChanged(row.fact, m_model.Fact(row.fact));
    OnIntegrityChanged(m_model.IntegrityState());
    OnStatusChanged(m_model.Status());
    OnDescriptionChanged(m_model.Description());
    OnMainControlsEnabled(m_model.ControlsEnabled());
    m_model.SetObserver(this);

    // The long steps of m_core's commands then go to the worker in m_jobs.
    m_core.SetJobRunner(&m_jobs);
    connect(cmdBrowseSMS, &ctrl_SkinableButton::Click, this,
            [this] { Handle([this] { m_core.StartBrowse(); }); });
    connect(cmdRefreshSMS, &ctrl_SkinableButton::Click, this,
            [this] { Handle([this] { m_core.StartRefresh(); }); });
    connect(cmdEditSMS, &ctrl_SkinableButton::Click, this, [this] { Handle([this] { m_core.Edit(); }); });
    connect(cmdRunSMS, &ctrl_SkinableButton::Click, this,
            [this] { Handle([this] { m_commands.Run(ddlbSMS->currentIndex()); }); });
    // A new selection only tells the core; running still needs Run or Enter.
    connect(ddlbSMS, &QComboBox::currentIndexChanged, this, [this] { m_core.SelectionChanged(); });
    // Enter also checks Run's own enabled state, on top of the list's check in the filter.
    new EnterRuns(ddlbSMS, [this] {
        if (cmdRunSMS->isEnabled())
            Handle([this] { m_commands.Run(ddlbSMS->currentIndex()); });
    });
}

MainPanel::~MainPanel() {
    // Without this, the model would keep a pointer to the destroyed panel.
    m_model.SetObserver(nullptr);
}

void MainPanel::BuildFacts() {
    fraZeroSMS = new QGroupBox("File that contains FLS (file list for scanning) on local drive", this);
    fraZeroSMS->setObjectName("fraZeroSMS");
    fraZeroSMS->setGeometry(kFactsFrameRect);

    const auto rowTop = [](int row) { return kFirstRowTop + row * kRowHeight; };
    const auto addCaption = [&](int row, const char* caption) {
        auto* label = new QLabel(caption, fraZeroSMS);
        label->setGeometry(kCaptionLeft, rowTop(row), kCaptionWidth, kRowHeight);
        return label;
    };
    const auto valueWidth = [](int row) {
        const int right = row < kFirstRowBesideButtons ? kInnerWidth - kMargin : kButtonLeft - 6;
        return right - kValueLeft;
    };

    // The captions and labels are stored by the fact's enum value, not by table position, so
    // FactLabel finds them by fact.
    for (int row = 0; row < kMainFactCount; ++row) {
        const FactRow& fact = kFactRows[row];
        // Rules moves to row 11 so the integrity check can take row 10.
        const int place = fact.fact == MainFact::Rules ? kRulesRow : row;
        m_factCaptions[static_cast<std::size_t>(fact.fact)] = addCaption(place, fact.caption);
        const bool path = fact.fact == MainFact::Folder || fact.fact == MainFact::FileName;
        // Folder and file name are elided in the middle, keeping the drive and the file's end;
        // other values are cut at the right.
        auto* value = new ValueLabel(fraZeroSMS, fact.name, path ? Qt::ElideMiddle : Qt::ElideRight);
        value->setGeometry(kValueLeft, rowTop(place), valueWidth(place), kRowHeight);
        m_factLabels[static_cast<std::size_t>(fact.fact)] = value;
    }
    lblFolderSMS = FactLabel(MainFact::Folder);
    lblFnameSMS = FactLabel(MainFact::FileName);
    lblFsizeSMS = FactLabel(MainFact::Size);
    lblLmSMS = FactLabel(MainFact::LastModified);
    lblFtypeSMS = FactLabel(MainFact::Type);
    lblFrowsSMS = FactLabel(MainFact::Rows);
    lblFerrorRowsSMS = FactLabel(MainFact::Errors);
    lblDiffsSMS = FactLabel(MainFact::Differences);
    lblFduplicateRowsSMS = FactLabel(MainFact::Duplicates);
    lblFcommentedRowsSMS = FactLabel(MainFact::Comments);
    lblRulesSMS = FactLabel(MainFact::Rules);

    // The integrity row is built apart from the loop because it has no MainFact entry.
    addCaption(kIntegrityRow, "Integrity check:");
    lblFintegritySMS = new ValueLabel(fraZeroSMS, "lblFintegritySMS", Qt::ElideRight);
    lblFintegritySMS->setGeometry(kValueLeft, rowTop(kIntegrityRow), valueWidth(kIntegrityRow), kRowHeight);

    // The buttons start beside row 5, at 16 + 5 * 14 = 86, each one button height plus 4 px below
    // the last.
    const int buttonsTop = rowTop(kFirstRowBesideButtons);
    const int step = ctrl_SkinableButton::kHeight + kButtonGap;
    const auto buttonRect = [&](int i) {
        return QRect(kButtonLeft, buttonsTop + i * step, kButtonWidth, ctrl_SkinableButton::kHeight);
    };
    cmdBrowseSMS = MakeButton(fraZeroSMS, "cmdBrowseSMS", "Browse", buttonRect(0));
    cmdRefreshSMS = MakeButton(fraZeroSMS, "cmdRefreshSMS", "Refresh", buttonRect(1));
    cmdEditSMS = MakeButton(fraZeroSMS, "cmdEditSMS", "Edit", buttonRect(2));
}

void MainPanel::BuildCommandRow() {
    ddlbSMS = new QComboBox(this);
    ddlbSMS->setObjectName("ddlbSMS");
    for (const char* entry : kMainCommandEntries)
        ddlbSMS->addItem(entry);
    // Scan is the command chosen at start.
    ddlbSMS->setCurrentIndex(static_cast<int>(MainCommand::Scan));
    ddlbSMS->setGeometry(kMargin, kCommandRowTop + 1, 236, 22);

    lblArrowSMS = new QLabel("==>", this);
    lblArrowSMS->setObjectName("lblArrowSMS");
    lblArrowSMS->setAlignment(Qt::AlignCenter);
    lblArrowSMS->setGeometry(250, kCommandRowTop, 32, ctrl_SkinableButton::kHeight);

    cmdRunSMS =
        MakeButton(this, "cmdRunSMS", "Run", QRect(290, kCommandRowTop, 73, ctrl_SkinableButton::kHeight));
}

QLabel* MainPanel::FactLabel(MainFact fact) const {
    // Valid only after BuildFacts has filled the array.
    return m_factLabels[static_cast<std::size_t>(fact)];
}

void MainPanel::Load(const std::string& path) {
    Handle([this, path] { m_core.StartLoad(path); });
}

void MainPanel::Handle(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception&) {
        // Whatever broke, the command ends as a failed one: "Error!", a beep, the controls back.
        m_core.FailCommand();
    }
}

void MainPanel::OnFactChanged(MainFact fact, const std::string& text) {
    AsValue(FactLabel(fact))->SetValue(FromBytes(text));
    // Most lists keep no rules: their line stays away rather than read "none".
    if (fact == MainFact::Rules) {
        FactLabel(fact)->setVisible(!text.empty());
        m_factCaptions[static_cast<std::size_t>(fact)]->setVisible(!text.empty());
    }
}

void MainPanel::OnIntegrityChanged(Integrity state) {
    AsValue(lblFintegritySMS)->SetValue(IntegrityText(state));
}

void MainPanel::OnStatusChanged(const std::string& text) {
    AsValue(lblStatusSMS)->SetValue(FromBytes(text));
}

void MainPanel::OnDescriptionChanged(const std::string& text) {
    // An empty description brings back the general introduction.
    lblIntroSMS->setText(text.empty() ? QString(kIntro) : FromBytes(text));
}

void MainPanel::OnMainControlsEnabled(bool enabled) {
    // The command row and the three file buttons are turned on and off together.
    cmdRunSMS->SetEnabled(enabled);
    ddlbSMS->setEnabled(enabled);
    cmdBrowseSMS->SetEnabled(enabled);
    cmdRefreshSMS->SetEnabled(enabled);
    cmdEditSMS->SetEnabled(enabled);
}
