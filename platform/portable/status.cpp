#include "platform/status.h"

// Without a window the texts have nowhere to go but the caller's callback.
void ShowStatusText(void* /*statusBar*/, const StatusSink& sink, int part, const char* text) {
    if (sink.callback) sink.callback(sink.context, part, text);
}

// No window waits for a run here.
void AnnounceRunEnded(void* /*statusBar*/) {}
