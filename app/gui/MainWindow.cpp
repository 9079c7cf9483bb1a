/*
 * The operator's main window: a clock panel, acquisition and journal controls, a state panel with
 * the foF2 chart, a sources tab, the trace list, a progress bar and a status bar. Show* methods
 * receive ready-made views on the window's thread and only set widgets. Button slots forward to
 * the attached EngineHost and do nothing before AttachEngine. Every way out, whether the menu, the
 * close box, a signal or the end of the session, goes through RunExitSequence, which exiting_
 * keeps to one run. A one-second timer refreshes the clocks, and when a tray exists, minimising
 * hides the window to it.
 */
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/AboutDialog.h"
#include "app/gui/AppIcon.h"
#include "app/gui/Fof2Chart.h"
#include "app/gui/JournalDialog.h"
#include "app/gui/SourcesTable.h"
#include "app/gui/TraceList.h"
#include "assessment/SourceList.h"
#include "common/Files.h"
#include "engine/EngineHost.h"
#include "engine/Schedule.h"
#include "services/Journal.h"

namespace talver {

namespace {

// UTTimer: the clock display ticks every second.
constexpr int kClockTimerMs = 1000;
// cmbIstDan drops down this many of its 25 entries at once.
constexpr int kSourceListRowsShown = 20;

// The colour as a CSS rgb() value for style sheets.
QString ColourCss(const Colour& colour) {
  return QString("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

// The name becomes the objectName, by which widgets can be found.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool bold = false,
                  const Colour* colour = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  if (colour) {
    label->setStyleSheet("color: " + ColourCss(*colour));
  }
  return label;
}

// A label's text, and its colour when one is given (otherwise it keeps the one it has).
void ShowText(QLabel* label, const QString& text, std::optional<Colour> colour) {
  label->setText(text);
  if (colour) {
    label->setStyleSheet("color: " + ColourCss(*colour));
  }
}

QLineEdit* MakeClock(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setAlignment(Qt::AlignCenter);
  field->setFixedWidth(110);
  return field;
}

}  // namespace

MainWindow::MainWindow(const Clock& clock, std::filesystem::path programFolder,
                       std::filesystem::path docFolder, QWidget* parent)
    : QMainWindow(parent),
      clock_(clock),
      programFolder_(std::move(programFolder)),
      docFolder_(std::move(docFolder)) {
  setObjectName("Form1");
  setWindowTitle(kDesignTitle);
  setWindowIcon(AppIcon());
  BuildWidgets();
  BuildMenu();

  // Without a system tray, tray_ stays null and minimising leaves the window minimised, because
  // changeEvent checks tray_.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(AppIcon(), this);
    tray_->setObjectName("CoolTrayIcon1");
    tray_->setToolTip("Тальвер");
    connect(tray_, &QSystemTrayIcon::activated, this, [this] { TrayActivated(); });
    tray_->show();
  }

  clockTimer_.setInterval(kClockTimerMs);
  connect(&clockTimer_, &QTimer::timeout, this, [this] { UTTimer(); });
  clockTimer_.start();
  // Called once now so the clocks are not blank for the first second.
  UTTimer();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  // The clock panel.
  auto* clocks = new QFrame(central);
  clocks->setObjectName("ClockPanel");
  clocks->setFrameShape(QFrame::StyledPanel);
  auto* clockRow = new QHBoxLayout(clocks);
  edtTekData_ = MakeClock(clocks, "edtTekData");
  edtUTC_ = MakeClock(clocks, "edtUTC");
  edtMSK_ = MakeClock(clocks, "edtMSK");
  clockRow->addWidget(new QLabel("Дата (UTC)", clocks));
  clockRow->addWidget(edtTekData_);
  clockRow->addWidget(new QLabel("UTC", clocks));
  clockRow->addWidget(edtUTC_);
  clockRow->addWidget(new QLabel("МСК", clocks));
  clockRow->addWidget(edtMSK_);
  label10_ = MakeLabel(clocks, "Label10", "Текущий день года");
  clockRow->addWidget(label10_);
  clockRow->addStretch();
  lbDanny_ = MakeLabel(clocks, "lbDanny", "-", true, &colours::kBlue);
  QFont large = lbDanny_->font();
  large.setPointSize(large.pointSize() + 5);
  lbDanny_->setFont(large);
  clockRow->addWidget(lbDanny_);
  layout->addWidget(clocks);

  // The controls and the state panel on the first tab, every source at a glance on the second.
  tabs_ = new QTabWidget(central);
  tabs_->setObjectName("tabState");
  auto* controls = new QWidget(tabs_);
  auto* middle = new QHBoxLayout(controls);
  middle->setContentsMargins(4, 4, 4, 4);

  // The controls of acquisition and journal.
  auto* left = new QVBoxLayout;
  auto* connection = new QGroupBox("Настройки соединения с Интернетом", central);
  connection->setObjectName("GroupBox1");
  auto* connectionLayout = new QVBoxLayout(connection);
  chPassiv_ = new QCheckBox("Пассивный режим", connection);
  chPassiv_->setObjectName("chPassiv");
  chPassiv_->setChecked(true);
  connectionLayout->addWidget(chPassiv_);
  left->addWidget(connection);

  auto* load = new QPushButton("Загрузить ионосферные данные ", central);
  load->setObjectName("btnZagruzIONO");
  load->setToolTip("Загрузить ионосферные данные с серверов");
  connect(load, &QPushButton::clicked, this, [this] { btnZagruzIONOClick(); });
  left->addWidget(load);
  lbKnopka_ = MakeLabel(central, "lbKnopka", "Не нажимайте на кнопки при загрузке данных!", true,
                        &colours::kRed);
  lbKnopka_->setWordWrap(true);
  // Hidden until the engine calls ShowBusyWarning(true).
  lbKnopka_->hide();
  left->addWidget(lbKnopka_);

  auto* journalRow = new QHBoxLayout;
  auto* journal = new QPushButton("Журнал событий", central);
  journal->setObjectName("btnVurnal");
  connect(journal, &QPushButton::clicked, this, [this] { btnVurnalClick(); });
  auto* clear = new QPushButton("Очистить журнал", central);
  clear->setObjectName("btnClear");
  connect(clear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  journalRow->addWidget(journal);
  journalRow->addWidget(clear);
  left->addLayout(journalRow);
  logSize_ = MakeLabel(central, "LogSize", "Размер журнала", false, &colours::kBlue);
  logSize_->hide();
  left->addWidget(logSize_);
  left->addStretch();
  middle->addLayout(left, 2);

  // The state of the collected data.
  auto* state =
      new QGroupBox("Контроль актуальности и состояния загруженных ионосферных данных", central);
  state->setObjectName("GroupBox2");
  auto* grid = new QGridLayout(state);
  grid->addWidget(new QLabel("Источник ионосферных данных", state), 0, 0, 1, 2);
  cmbIstDan_ = new QComboBox(state);
  cmbIstDan_->setObjectName("cmbIstDan");
  cmbIstDan_->setToolTip("Источник ионосферных данных");
  cmbIstDan_->setMaxVisibleItems(kSourceListRowsShown);
  cmbIstDan_->setStyleSheet("color: " + ColourCss(colours::kBlue) + "; font-weight: bold;");
  // The initial captions; ShowSourceList may replace them later and keep the selection.
  for (const auto& caption : SourceListCaptions()) {
    cmbIstDan_->addItem(QString::fromStdString(caption));
  }
  // activated fires only on a user's choice, not on setCurrentIndex, so a selection made by the
  // engine is not sent back to it.
  connect(cmbIstDan_, &QComboBox::activated, this, [this](int index) { cmbIstDanClick(index); });
  grid->addWidget(cmbIstDan_, 1, 0, 1, 2);

  label16_ = MakeLabel(state, "Label16", "Текущее состояние ионосферы по выбранному зонду", false,
                       &colours::kBlack);
  grid->addWidget(label16_, 2, 0);
  shSost_ = new QFrame(state);
  shSost_->setObjectName("shSost");
  shSost_->setFixedSize(28, 16);
  shSost_->setStyleSheet("border: 2px solid " + ColourCss(colours::kGreen) + ";");
  // Hidden until ShowIonosphereState decides whether it is shown.
  shSost_->hide();
  grid->addWidget(shSost_, 2, 1, Qt::AlignLeft);
  lbSostIono_ = MakeLabel(state, "lbSostIono", "", true);
  lbSostIono_->hide();
  grid->addWidget(lbSostIono_, 3, 0, 1, 2);
  lbAp_ = MakeLabel(state, "lbAp", "Индекс геомагнитной активности Ар=");
  grid->addWidget(lbAp_, 4, 0, 1, 2);
  lbApSost_ = MakeLabel(state, "lbApSost", "..", true);
  grid->addWidget(lbApSost_, 5, 0, 1, 2);
  lbWolf_ = MakeLabel(state, "lbWolf", "");
  lbWolf_->setToolTip("W-число Вольфа; SFI- поток солнечного радиоизлучения");
  grid->addWidget(lbWolf_, 6, 0, 1, 2);
  chart_ = new Fof2Chart(state);
  grid->addWidget(chart_, 7, 0, 1, 2);
  grid->setRowStretch(7, 1);
  middle->addWidget(state, 3);
  tabs_->addTab(controls, "Состояние");
  sources_ = new SourcesTable(tabs_);
  tabs_->addTab(sources_, "Источники");
  layout->addWidget(tabs_, 1);

  trace_ = new TraceList(central);
  trace_->setMinimumHeight(kLineHeight * kTraceLinesShown);
  layout->addWidget(trace_);

  progressBar_ = new QProgressBar(central);
  progressBar_->setObjectName("ProgressBar1");
  progressBar_->setTextVisible(false);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  layout->addWidget(progressBar_);
  setCentralWidget(central);

  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  const int widths[] = {410, 130, 130, 360};
  const char* texts[] = {"Выполняемые действия", "Интернет подключен", "Интернет отключен!", ""};
  // The widths were made for a font of 5.5 pixels a character; wider fonts widen them alike.
  const double scale = std::max(1.0, bar->fontMetrics().averageCharWidth() / 5.5);
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(texts[i], bar);
    panels_[i]->setObjectName(QString("StatusBar1Panel%1").arg(i));
    panels_[i]->setFixedWidth(static_cast<int>(widths[i] * scale));
    bar->addWidget(panels_[i]);
  }
  QFont bold = panels_[1]->font();
  bold.setBold(true);
  for (int i : {1, 2}) {
    panels_[i]->setFont(bold);
    // A bold text may not fit the scaled width, so the panel is widened to the text's advance plus
    // 12 px.
    const int needed = QFontMetrics(bold).horizontalAdvance(texts[i]) + 12;
    panels_[i]->setFixedWidth(std::max(panels_[i]->width(), needed));
  }
  panels_[1]->setStyleSheet("color: " + ColourCss(colours::kGreen));
  panels_[2]->setStyleSheet("color: " + ColourCss(colours::kRed));
  setStatusBar(bar);
  // The width never drops below 1060; with a scale of 1.27 it is 1320.
  resize(std::max(1060, static_cast<int>(1040 * scale)), 820);
}

void MainWindow::BuildMenu() {
  QMenu* file = menuBar()->addMenu("Файл");
  QAction* exit = file->addAction("Выход из программы");
  exit->setObjectName("btnCloseProg");
  connect(exit, &QAction::triggered, this, [this] { btnCloseProgClick(); });

  QMenu* help = menuBar()->addMenu("Помощь");
  QAction* manual = help->addAction("Помощь");
  manual->setObjectName("btnOpisaniePO");
  manual->setToolTip("Помощь");
  manual->setShortcut(QKeySequence(Qt::Key_F1));
  connect(manual, &QAction::triggered, this, [this] { btnOpisaniePOClick(); });
  QAction* about = help->addAction("О программе ...");
  about->setObjectName("btnAbout");
  about->setToolTip("О программе ");
  connect(about, &QAction::triggered, this, [this] { AboutClick(); });
}

void MainWindow::ShowStatus(const QString& text) {
  panels_[0]->setText(text);
  // repaint() paints now, not at the next update pass.
  panels_[0]->repaint();
}

void MainWindow::ShowProgress(qint64 position, qint64 maximum) {
  // An unknown or zero size shows an empty bar, range 0 to 1, rather than Qt's busy indicator that
  // a range of 0 to 0 would give.
  if (maximum <= 0) {
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    return;
  }
  // QProgressBar counts in int; large sizes are shown in kilobytes.
  const qint64 scale = maximum > 1'000'000'000 ? 1024 : 1;
  progressBar_->setRange(0, static_cast<int>(maximum / scale));
  progressBar_->setValue(static_cast<int>(std::clamp<qint64>(position, 0, maximum) / scale));
}

void MainWindow::ShowInternetState(bool online) {
  panels_[1]->setVisible(online);
  panels_[2]->setVisible(!online);
  // Only the panel being shown gets its text set again.
  panels_[online ? 1 : 2]->setText(online ? "Интернет подключен" : "Интернет отключен!");
}

void MainWindow::ShowBusyWarning(bool visible) {
  lbKnopka_->setVisible(visible);
}

void MainWindow::ShowSolarIndices(const QString& text) {
  lbWolf_->setText(text);
}

void MainWindow::ShowGeomagneticState(const GeomagneticView& view) {
  lbAp_->setText(QString::fromStdString(view.index));
  ShowText(lbApSost_, QString::fromStdString(view.state), view.stateColour);
}

void MainWindow::ShowFreshness(const QString& text, std::optional<Colour> colour) {
  ShowText(lbDanny_, text, colour);
}

void MainWindow::ShowIonosphereState(const IonosphereView& view) {
  label16_->setText(QString::fromStdString(view.heading));
  ShowText(lbSostIono_, QString::fromStdString(view.state), view.colour);
  lbSostIono_->show();
  // The indicator fills with the state's colour and keeps the green border.
  shSost_->setStyleSheet("background-color: " + ColourCss(view.colour) + "; border: 2px solid " +
                         ColourCss(colours::kGreen) + ";");
  shSost_->setVisible(view.indicatorShown);
}

void MainWindow::ShowFof2Chart(const Fof2ChartView& view) {
  chart_->Show(view);
}

void MainWindow::ShowSources(const std::vector<SourceStateView>& rows) {
  sources_->Show(rows);
}

void MainWindow::ShowJournalSize(const QString& text, bool visible) {
  logSize_->setText(text);
  logSize_->setVisible(visible);
}

void MainWindow::AddTraceLine(const QString& line) {
  trace_->AddLine(line);
}

void MainWindow::ClearTrace() {
  trace_->clear();
}

void MainWindow::ShowMessageBox(const MessageBox& box) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (box.icon) {
    case MessageIcon::Information:
      icon = QMessageBox::Information;
      break;
    case MessageIcon::Warning:
      icon = QMessageBox::Warning;
      break;
    case MessageIcon::Error:
      icon = QMessageBox::Critical;
      break;
    case MessageIcon::None:
      break;
  }
  auto* dialog =
      new QMessageBox(icon, box.caption.empty() ? "Тальвер" : QString::fromStdString(box.caption),
                      QString::fromStdString(box.text), QMessageBox::Ok, this);
  dialog->setObjectName("MessageBox");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  // show() returns at once. The dialog blocks input to other windows while the event loop, and
  // with it queued Display calls, keeps running. WA_DeleteOnClose frees it when it is closed.
  dialog->show();  // modal for the operator, while the engine goes on
}

void MainWindow::ShowPassiveMode(bool checked) {
  chPassiv_->setChecked(checked);
}

void MainWindow::ShowSelectedSource(int index) {
  // Keeps every combo box signal quiet while the engine sets the selection.
  const QSignalBlocker quiet(cmbIstDan_);
  cmbIstDan_->setCurrentIndex(index);
}

void MainWindow::ShowSourceList(const std::vector<std::string>& captions) {
  const QSignalBlocker quiet(cmbIstDan_);
  const int index = cmbIstDan_->currentIndex();
  cmbIstDan_->clear();
  for (const auto& caption : captions) {
    cmbIstDan_->addItem(QString::fromStdString(caption));
  }
  // Keeps the previous index if it still exists, otherwise the first entry: index 22 with 20
  // captions falls back to 0.
  cmbIstDan_->setCurrentIndex(index < cmbIstDan_->count() ? index : 0);
}

void MainWindow::btnZagruzIONOClick() {
  if (host_) {
    host_->RequestCycle();
  }
}

// Reads Log.txt from the program folder on the window's thread. Any read or parse exception shows
// an empty list, and the dialog is modal.
void MainWindow::btnVurnalClick() {
  const auto file = programFolder_ / "Log.txt";
  std::vector<JournalRecord> records;
  try {
    records = ParseJournalFile(ReadFileText(file));
  } catch (const std::exception&) {
    // No journal yet: an empty list.
  }
  JournalDialog dialog(QString::fromStdString(file.string()), records, this);
  dialog.exec();
}

void MainWindow::btnClearClick() {
  if (host_) {
    host_->ClearJournal();
  }
}

void MainWindow::cmbIstDanClick(int index) {
  if (host_) {
    host_->SelectSource(index);
  }
}

void MainWindow::RunExitSequence() {
  if (exiting_) {
    return;  // a signal and the menu, say, both asked: it runs once
  }
  // Set before the host call, so closeEvent then accepts without asking.
  exiting_ = true;
  if (host_) {
    host_->RunExitSequence();
  }
}

// The exit sequence runs first so exiting_ is set. close() then passes closeEvent without the
// question, and exitRequested quits the application.
void MainWindow::btnCloseProgClick() {
  RunExitSequence();
  close();
  emit exitRequested();
}

// A close by the user asks for confirmation; Cancel ignores the event and the window stays.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (exiting_) {
    event->accept();
    return;
  }
  QMessageBox question(QMessageBox::Information, "ПРЕДУПРЕЖДЕНИЕ!",
                       "Закончить работу с программой?", QMessageBox::Ok | QMessageBox::Cancel,
                       this);
  question.setObjectName("ExitQuestion");
  if (question.exec() != QMessageBox::Ok) {
    event->ignore();
    return;
  }
  RunExitSequence();
  event->accept();
  emit exitRequested();
}

void MainWindow::btnOpisaniePOClick() {
  const auto manual = docFolder_ / "Ionos.pdf";
  // Existence is checked first, so openUrl is not tried for a missing file; either failure gives
  // the same error box.
  const bool opened =
      std::filesystem::exists(manual) &&
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
  if (!opened) {
    ShowMessageBox({"Ошибка открытия приложения.",
                    "Сообщение DE0D57ED: \n\rНе найден файл документации.", MessageIcon::Error});
  }
}

void MainWindow::AboutClick() {
  AboutDialog dialog(this);
  dialog.exec();
}

void MainWindow::UTTimer() {
  const DateTime utc = clock_.NowUtc();
  const DateTime local = clock_.NowLocal();
  edtTekData_->setText(QString::fromStdString(utc.date.ShortText()));
  edtUTC_->setText(QString::fromStdString(utc.TimeText()));
  edtMSK_->setText(QString::fromStdString(local.TimeText()));
  // The day count uses the local date together with the UTC year.
  label10_->setText("Текущий день года " +
                    QString::number(DayOfCurrentYear(local.date, utc.date.year)));
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && tray_ && isMinimized()) {
    // The hide is queued to the event loop rather than done inside the state change.
    QTimer::singleShot(0, this, [this] { hide(); });  // to the tray, where a click restores it
  }
}

void MainWindow::TrayActivated() {
  // showNormal brings the window back whether it was hidden or minimised.
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Centred only on the first show; later shows, such as from the tray, keep the window where it
  // was.
  if (!centred_) {
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
}

}  // namespace talver
