// DosBeep: a sine tone through the default audio output, or the system bell
// where the machine has none. The tone plays on the GUI thread while the
// caller goes on; a new tone cuts the one still playing.
#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "platform/doscalls.h"
#include "platform/qt/beep_record.h"

namespace {

constexpr ULONG LOWEST_FREQUENCY = 37;
constexpr ULONG HIGHEST_FREQUENCY = 32767;
constexpr double AMPLITUDE = 0.4;
// Ramps at both ends keep the tone from clicking.
constexpr double RAMP_SECONDS = 0.005;
// Silence after the tone, so that stopping the sink once the source runs dry
// does not cut what is still in the sink's buffer.
constexpr double TAIL_SECONDS = 0.2;
constexpr qint64 BUFFER_MICROSECONDS = 100000;

std::mutex recordMutex;
std::vector<TestBeep>& beepLog() {
    static auto* log = new std::vector<TestBeep>;
    return *log;
}

// A sine tone generated as the sink pulls it, so a long tone costs no memory.
class ToneSource : public QIODevice {
public:
    ToneSource(const QAudioFormat& format, ULONG frequencyHz, ULONG durationMs, QObject* parent)
        : QIODevice(parent), format_(format) {
        const double rate = format.sampleRate();
        toneFrames_ = static_cast<qint64>(rate * durationMs / 1000.0);
        totalFrames_ = toneFrames_ + static_cast<qint64>(rate * TAIL_SECONDS);
        rampFrames_ = std::max(1.0, rate * RAMP_SECONDS);
        // A tone at or above half the sample rate would come out as a wrong,
        // lower one; it stays silent instead.
        step_ = frequencyHz < rate / 2 ? 2 * std::numbers::pi * frequencyHz / rate : 0.0;
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return frame_ >= totalFrames_; }
    qint64 bytesAvailable() const override {
        return (totalFrames_ - frame_) * format_.bytesPerFrame() + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const int frameBytes = format_.bytesPerFrame();
        const qint64 frames = std::min(maxSize / frameBytes, totalFrames_ - frame_);
        for (qint64 i = 0; i < frames; ++i, ++frame_) {
            double value = 0;
            if (frame_ < toneFrames_) {
                const double envelope =
                    std::min({1.0, (frame_ + 1) / rampFrames_, (toneFrames_ - frame_) / rampFrames_});
                value = AMPLITUDE * envelope * std::sin(step_ * static_cast<double>(frame_));
            }
            for (int c = 0; c < format_.channelCount(); ++c)
                data = writeSample(data, value);
        }
        return frames * frameBytes;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char* writeSample(char* out, double value) const {
        switch (format_.sampleFormat()) {
        case QAudioFormat::UInt8: {
            const auto s = static_cast<quint8>(std::lround(128 + 127 * value));
            std::memcpy(out, &s, sizeof s);
            return out + sizeof s;
        }
        case QAudioFormat::Int16: {
            const auto s = static_cast<qint16>(std::lround(32767 * value));
            std::memcpy(out, &s, sizeof s);
            return out + sizeof s;
        }
        case QAudioFormat::Int32: {
            const auto s = static_cast<qint32>(std::lround(2147483647.0 * value));
            std::memcpy(out, &s, sizeof s);
            return out + sizeof s;
        }
        default: {
            const auto s = static_cast<float>(value);
            std::memcpy(out, &s, sizeof s);
            return out + sizeof s;
        }
        }
    }

    QAudioFormat format_;
    qint64 toneFrames_ = 0;
    qint64 totalFrames_ = 0;
    qint64 frame_ = 0;
    double rampFrames_ = 1;
    double step_ = 0;
};

// Mono 16-bit at the device's own rate where it takes that; else its own format.
QAudioFormat toneFormat(const QAudioDevice& device) {
    const QAudioFormat preferred = device.preferredFormat();
    QAudioFormat format;
    format.setSampleRate(preferred.sampleRate() > 0 ? preferred.sampleRate() : 44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format)) return format;
    return preferred;
}

// Lives on the GUI thread as a child of the application, so that it goes
// before the audio system does.
class TonePlayer : public QObject {
public:
    using QObject::QObject;

    void play(ULONG frequencyHz, ULONG durationMs) {
        stop();
        if (durationMs == 0) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull()) {
            const QAudioFormat format = toneFormat(device);
            if (format.isValid() && format.sampleFormat() != QAudioFormat::Unknown) {
                sink_ = new QAudioSink(device, format, this);
                // As the sink's child the source outlives the sink's use of it,
                // also when the application deletes the player.
                source_ = new ToneSource(format, frequencyHz, durationMs, sink_);
                source_->open(QIODevice::ReadOnly);
                // A short buffer, so that the source runs dry only once the
                // tone has been heard, and a new tone cuts in soon.
                sink_->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(BUFFER_MICROSECONDS)));
                connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
                    if (state == QAudio::StoppedState || (state == QAudio::IdleState && source_->atEnd()))
                        stop();
                });
                sink_->start(source_);
                // A failing start may already have stopped the player.
                if (sink_ && sink_->error() == QAudio::NoError) return;
                stop();
            }
        }
        QApplication::beep();
    }

private:
    // May run inside the sink's own signal, hence the deferred deletes.
    void stop() {
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
            sink_->deleteLater();
            sink_ = nullptr;
            source_ = nullptr;
        }
    }

    QAudioSink* sink_ = nullptr;
    ToneSource* source_ = nullptr;
};

// Qt Multimedia's PulseAudio back end tells stderr when it reaches no sound
// server: the first time the devices are asked for, and again at each of its
// retries. No server means no audio device, and the tone falls back to the
// bell without a word, so those reports are dropped; every other message
// goes on to the handler that was in place.
std::atomic<QtMessageHandler> previousMessageHandler{nullptr};

bool reportsNoSoundServer(const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "default") != 0) return false;
    // Some reports come quoted, as QDebug writes a string.
    QStringView text(message);
    if (text.startsWith(u'"')) text = text.mid(1);
    return text.startsWith(u"PulseAudioService: pa_context_connect() failed") ||
           text.startsWith(u"PulseAudioService: Connection failure:");
}

void filterAudioMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (reportsNoSoundServer(context, message)) return;
    if (const QtMessageHandler previous = previousMessageHandler.load()) previous(type, context, message);
}

void playTone(ULONG frequencyHz, ULONG durationMs) {
    static QPointer<TonePlayer> player;
    if (!player) {
        static std::once_flag filterInstalled;
        std::call_once(filterInstalled, [] { previousMessageHandler = qInstallMessageHandler(filterAudioMessages); });
        player = new TonePlayer(QCoreApplication::instance());
    }
    player->play(frequencyHz, durationMs);
}

}  // namespace

void recordBeep(ULONG frequencyHz, ULONG durationMs) {
    std::lock_guard guard(recordMutex);
    beepLog().push_back({frequencyHz, durationMs});
}

std::vector<TestBeep> recordedBeeps() {
    std::lock_guard guard(recordMutex);
    return beepLog();
}

void clearRecordedBeeps() {
    std::lock_guard guard(recordMutex);
    beepLog().clear();
}

APIRET DosBeep(ULONG frequencyHz, ULONG durationMs) {
    if (frequencyHz < LOWEST_FREQUENCY || frequencyHz > HIGHEST_FREQUENCY) return ERROR_INVALID_FREQUENCY;
    recordBeep(frequencyHz, durationMs);
    // Without a QApplication there is neither audio nor bell to use.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return NO_ERROR;
    // Runs at once on the GUI thread and is queued to it from any other.
    QMetaObject::invokeMethod(app, [frequencyHz, durationMs] { playTone(frequencyHz, durationMs); });
    return NO_ERROR;
}
