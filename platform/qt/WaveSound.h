#pragma once

// Wave-sound playback. The file is checked to be a RIFF/WAVE file and handed to a player
// program (aplay when installed) started directly, without a shell; playback runs in the
// background and the window to notify receives a WaveNotifyEvent when it ends.
// Results are numbered like the media control interface's errors.

#include <QEvent>
#include <QString>
#include <QStringList>

class QObject;

constexpr unsigned MCIERR_BASE = 256;
constexpr unsigned MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr unsigned MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr unsigned MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr unsigned MCIERR_INVALID_FILE = MCIERR_BASE + 40;

// Playback of a file started by PlayWaveFile has ended.
class WaveNotifyEvent : public QEvent {
 public:
  WaveNotifyEvent(QString path, bool succeeded);
  static QEvent::Type EventType();
  const QString& Path() const { return m_path; }
  bool Succeeded() const { return m_succeeded; }

 private:
  QString m_path;
  bool m_succeeded;
};

// Plays the wave file. 0 when playback started; otherwise an MCIERR_ code, and with
// showErrors a warning beep and a box titled "MCI Error" with the error's text.
// The player process belongs to notify (or to the application when notify is null).
unsigned PlayWaveFile(QObject* notify, const QString& path, bool showErrors);

// Text of an MCIERR_ code; empty for codes without a text.
QString WaveErrorText(unsigned error);

// The player program and the arguments put before the file's path. An empty program
// means no player. The default is aplay (quiet) when it is installed.
void SetWavePlayer(const QString& program, const QStringList& arguments);
