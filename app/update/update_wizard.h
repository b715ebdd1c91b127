#pragma once
// The update wizard: a modal dialog that checks for an update as soon as it opens, shows
// what it found, downloads the update with a progress bar and a Cancel button, checks and
// installs it, and restarts the program. The work runs on a thread of its own in
// TWebUpdate; the dialog only shows it.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "update/web_update.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace pavorik {

class UpdateWizard : public QDialog {
  Q_OBJECT

 public:
  enum class Stage { Idle, Checking, Offered, Current, CheckFailed, Downloading, Installing, Failed, Done };

  // Installs into programFolder. The check starts when the dialog is first shown.
  UpdateWizard(UpdateSettings settings, std::filesystem::path programFolder, QWidget* parent = nullptr);
  // A step still running is abandoned; its result is dropped.
  ~UpdateWizard() override;

  // Starts the program anew after an update; true when it was started. The default
  // starts this program file again and closes the application.
  void SetRestarter(std::function<bool()> restart);

  Stage stage() const { return stage_; }
  QString message() const;
  QPushButton* actionButton() const { return action_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape and the window's close box: cancel a download; ignored while installing.
  void reject() override;

 private:
  struct Job;

  void StartCheck();
  void StartDownload();
  void Restart();
  void Show(Stage stage, const QString& text);
  void OnAction();

  UpdateSettings settings_;
  std::filesystem::path programFolder_;
  std::filesystem::path programFile_;
  std::function<bool()> restart_;
  std::shared_ptr<Job> job_;
  Stage stage_ = Stage::Idle;
  bool started_ = false;

  QLabel* text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* action_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows the wizard modally for the running program's folder and returns when it is
// closed (the click on status bar panel 3).
void ExecuteUpdateWizard(QWidget* parent, const UpdateSettings& settings = {});

}  // namespace pavorik
