/*
 * Implements the application services with modal QMessageBox dialogs, centred on the main window
 * when one is set. Each call blocks until the box is dismissed. The exception handler shows the
 * exception's what() text in a critical box titled with the application's title.
 */
#include "app/qt_application.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include "app/qt_text.h"

namespace pavorik {
void QtApplication::ShowMessage(const std::string& text) {
  // exec() runs a nested event loop, so queued work and timers keep running meanwhile.
  QMessageBox box(QMessageBox::NoIcon, Q(title_), Q(text), QMessageBox::Ok, main_window_);
  box.exec();
}

bool QtApplication::AskYesNo(const std::string& text, const std::string& caption) {
  // Yes is the default button, so Enter answers yes. Any result other than Yes, including closing
  // the box, returns false.
  QMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No, main_window_);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void QtApplication::HandleException(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, Q(title_), Q(error.what()), QMessageBox::Ok, main_window_);
  box.exec();
}

std::string QtApplication::ExeName() const { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace pavorik
