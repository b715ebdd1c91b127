/*
 * Runs the update dialog: a check that starts on the first show, an offered download with
 * progress, the install, then a restart. The network work runs on detached worker threads. Each
 * worker holds the shared Job rather than the dialog, so the Job outlives the dialog. Results come
 * back only as queued calls through Job::Deliver. Deliver stops posting once the destructor has
 * cleared the dialog pointer, and the destructor also sets cancel. Show sets the stage and the
 * buttons that follow from it, and OnAction and reject decide the next step from that stage.
 */
#include "update/update_wizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/qt_text.h"
#include "update/wizard_check.h"
#include "update/wizard_texts.h"
#include "viewer/update_check.h"

namespace pavorik {

// What the dialog shares with its worker thread. The worker reaches the dialog only
// through Deliver, which drops everything once the dialog is gone.
struct UpdateWizard::Job {
  explicit Job(UpdateSettings settings) : update(std::move(settings)) {}

  template <class Fn>
  void Deliver(Fn fn) {
    // The lock stops the destructor from clearing the dialog between this check and the post.
    std::lock_guard lock(mutex);
    if (!dialog) return;
    UpdateWizard* target = dialog;
    // Queued: runs on the dialog's thread; dropped by Qt if the dialog is deleted first.
    QMetaObject::invokeMethod(
        target, [target, fn = std::move(fn)]() mutable { fn(*target); }, Qt::QueuedConnection);
  }

  std::mutex mutex;
  UpdateWizard* dialog = nullptr;  // under mutex
  // Set by reject and the destructor. The download's progress callback returns its negation, which
  // stops the download.
  std::atomic<bool> cancel{false};
  TWebUpdate update;  // used by one step at a time
};

UpdateWizard::UpdateWizard(UpdateSettings settings, std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent),
      settings_(std::move(settings)),
      programFolder_(std::move(programFolder)),
      job_(std::make_shared<Job>(settings_)) {
  // Set before any worker can start, so Deliver always finds the dialog while it lives.
  job_->dialog = this;
  // Read now: once the update has replaced the program file, the running one is unnamed.
  std::error_code ec;
  // On failure ec is set and the path stays empty, which makes restart_ return false.
  programFile_ = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Starts the same program file again as a detached process with no arguments. Only if that
  // succeeds does it close all windows and quit. Otherwise it returns false and the program keeps
  // running.
  restart_ = [file = programFile_] {
    if (file.empty() || !QProcess::startDetached(Q(file.string()), {})) return false;
    // Deferred to the next loop turn, so the caller can finish first, for example Restart's
    // accept.
    QTimer::singleShot(0, qApp, [] {
      QApplication::closeAllWindows();
      QCoreApplication::quit();
    });
    return true;
  };

  setWindowTitle(Q(kWizardCaption));
  setModal(true);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);

  auto* side = new QLabel(this);
  side->setObjectName(QStringLiteral("sidePicture"));
  side->setPixmap(QPixmap(QStringLiteral(":/pavorik/wizard_side.png")));
  side->setFixedSize(116, 201);
  side->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* title = new QLabel(Q(kWizardTitle), this);
  QFont bold = font;
  bold.setBold(true);
  bold.setPixelSize(14);
  title->setFont(bold);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setMinimumWidth(300);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1000);
  progress_->setVisible(false);
  action_ = new QPushButton(this);
  cancel_ = new QPushButton(Q(kCancelText), this);
  connect(action_, &QPushButton::clicked, this, &UpdateWizard::OnAction);
  connect(cancel_, &QPushButton::clicked, this, &UpdateWizard::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(action_);
  buttons->addWidget(cancel_);
  auto* page = new QVBoxLayout;
  page->addWidget(title);
  page->addWidget(text_, 1);
  page->addWidget(progress_);
  page->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(side, 0, Qt::AlignTop);
  layout->addLayout(page, 1);
  setMinimumHeight(side->height() + 2 * layout->contentsMargins().top());

  // Idle shows no action button, hides the progress bar and labels the second button Close.
  Show(Stage::Idle, QString());
}

UpdateWizard::~UpdateWizard() {
  std::lock_guard lock(job_->mutex);
  job_->dialog = nullptr;
  job_->cancel = true;
}

void UpdateWizard::SetRestarter(std::function<bool()> restart) { restart_ = std::move(restart); }

QString UpdateWizard::message() const { return text_->text(); }

void UpdateWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // started_ makes the check run on the first show only, not when the dialog is shown again.
  if (!started_) {  // the check starts as soon as the wizard opens
    started_ = true;
    StartCheck();
  }
}

// Escape and the Cancel button arrive here. During a download it only raises cancel and disables
// the button; the dialog stays open until the worker reports the cancelled download and the stage
// returns to Offered.
void UpdateWizard::reject() {
  if (stage_ == Stage::Installing) return;  // the files are being replaced; let it finish
  if (stage_ == Stage::Downloading) {
    job_->cancel = true;
    cancel_->setEnabled(false);
    return;
  }
  job_->cancel = true;
  QDialog::reject();
}

// The only place the stage changes. For example, Downloading shows the progress bar, hides the
// action button and leaves Cancel enabled, while Installing also disables Cancel.
void UpdateWizard::Show(Stage stage, const QString& text) {
  stage_ = stage;
  text_->setText(text);
  const bool working = stage == Stage::Checking || stage == Stage::Downloading || stage == Stage::Installing;
  progress_->setVisible(stage == Stage::Downloading || stage == Stage::Installing);
  switch (stage) {
    case Stage::Offered: action_->setText(Q(kActionDownload)); break;
    case Stage::CheckFailed: action_->setText(Q(kActionCheckAgain)); break;
    case Stage::Failed: action_->setText(Q(kActionTryAgain)); break;
    default: break;
  }
  action_->setVisible(stage == Stage::Offered || stage == Stage::CheckFailed || stage == Stage::Failed);
  action_->setDefault(action_->isVisible());
  cancel_->setText(Q(working ? kCancelText : kCloseText));
  cancel_->setEnabled(stage != Stage::Installing);
}

void UpdateWizard::OnAction() {
  // A failure after a manifest was fetched retries the download. A failed check, or a failure with
  // no manifest, checks again.
  if (stage_ == Stage::Offered || (stage_ == Stage::Failed && job_->update.manifest()))
    StartDownload();
  else if (stage_ == Stage::CheckFailed || stage_ == Stage::Failed)
    StartCheck();
}

void UpdateWizard::StartCheck() {
  Show(Stage::Checking, Q(kCheckingText));
  // Cleared because an earlier cancel or reject may have left it set.
  job_->cancel = false;
  const std::string running = VersionText(settings_.runningVersion);
  try {
    // std::thread throws system_error when no thread can be started, which the catch below turns
    // into a failed check.
    std::thread([job = job_, running] {
      WizardCheckOutcome outcome = CheckForWizard(job->update, running);
      job->Deliver([outcome = std::move(outcome)](UpdateWizard& w) {
        switch (outcome.kind) {
          case WizardCheckOutcome::Kind::Offered: w.Show(Stage::Offered, Q(outcome.text)); break;
          case WizardCheckOutcome::Kind::Current: w.Show(Stage::Current, Q(outcome.text)); break;
          case WizardCheckOutcome::Kind::Failed: w.Show(Stage::CheckFailed, Q(outcome.text)); break;
        }
      });
    }).detach();
  } catch (const std::system_error&) {
    Show(Stage::CheckFailed, Q(kCheckNotStartedText));
  }
}

void UpdateWizard::StartDownload() {
  Show(Stage::Downloading, Q(kDownloadingText));
  progress_->setValue(0);
  job_->cancel = false;
  try {
    std::thread([job = job_, folder = programFolder_] {
      int lastShown = -1;
      const bool downloaded = job->update.DownloadUpdate(folder, [&](std::uint64_t done, std::uint64_t total) {
        // Progress in per-mille: 512 of 2048 bytes gives 250, and an unknown total of 0 shows as
        // complete. Only changed values are posted, so at most 1001 calls reach the dialog.
        const int permille = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
        if (permille != lastShown) {
          lastShown = permille;
          job->Deliver([permille](UpdateWizard& w) { w.progress_->setValue(permille); });
        }
        return !job->cancel;
      });
      // A download that finished after cancel was raised is discarded rather than installed.
      if (downloaded && job->cancel) job->update.DiscardDownload();
      if (!downloaded || job->cancel) {
        const std::string error = job->update.LastError();
        // Copied on the worker, because the posted lambda runs later on the dialog's thread.
        const bool cancelled = job->cancel;
        job->Deliver([=](UpdateWizard& w) {
          if (cancelled)
            w.Show(Stage::Offered, Q(kDownloadCancelledText));
          else
            w.Show(Stage::Failed, Q(DownloadFailedText(error)));
        });
        return;
      }
      // From here on reject is ignored and Cancel is disabled until the install reports back.
      job->Deliver([](UpdateWizard& w) { w.Show(Stage::Installing, Q(kInstallingText)); });
      const bool installed = job->update.InstallUpdate();
      const std::string error = job->update.LastError();
      const std::string version = job->update.NewVersionInfo();
      job->Deliver([=](UpdateWizard& w) {
        if (!installed) {
          w.Show(Stage::Failed, Q(InstallFailedText(error)));
          return;
        }
        w.Show(Stage::Done, Q(InstalledText(version)));
        w.Restart();
      });
    }).detach();
  } catch (const std::system_error&) {
    Show(Stage::Failed, Q(kDownloadNotStartedText));
  }
}

// The restart hooks are attached only here. If RestartApp succeeds the dialog is accepted;
// otherwise its error is appended to the shown message and the stage stays Done.
void UpdateWizard::Restart() {
  // No worker runs now: the update object is the dialog's alone.
  job_->update.OnAppRestart = [](bool& Allow) { TUpdateCheck::WebUpdate1AppRestart(Allow); };
  job_->update.OnRestart = restart_;
  if (job_->update.RestartApp()) {
    accept();
    return;
  }
  Show(Stage::Done, message() + "\n\n" + Q(job_->update.LastError()));
}

void ExecuteUpdateWizard(QWidget* parent, const UpdateSettings& settings) {
  // The dialog lives on the stack for the modal exec. Its destructor detaches any worker still
  // running from it.
  UpdateWizard wizard(settings, ProgramFolder(), parent);
  wizard.exec();
}

}  // namespace pavorik
