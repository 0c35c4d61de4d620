#!/usr/bin/env bash
# The shared library exports its public interface and nothing of the engine inside it: every
# exported symbol belongs to a class declared in include/tolvane (TL*, ZEError, MainQueue: members,
# virtual tables, type information, thunks), a few of those are present, and engine classes are not.
# usage: ExportedSymbolsCheck.sh LIBRARY
set -euo pipefail
library="$1"
symbols="$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)"
allowed='^((vtable|typeinfo|typeinfo name|VTT) for |(non-)?virtual thunk to )?(Tolvane::Core::)?(TL|ZEError|MainQueue)'
stray="$(printf '%s\n' "$symbols" | grep -Ev "$allowed" || true)"
if [ -n "$stray" ]; then
    echo "exported symbols outside the public interface:" >&2
    printf '%s\n' "$stray" | head -20 >&2
    exit 1
fi
# The lookups read a here-string, not a pipe: grep -q stops at its first match, and under
# pipefail a writer still filling the pipe would die of SIGPIPE and fail the check at random.
for wanted in 'TLTemplate::' 'ZEError::' 'Tolvane::Core::MainQueue::shared()'; do
    if ! grep -qF "$wanted" <<<"$symbols"; then
        echo "missing from the exports: $wanted" >&2
        exit 1
    fi
done
for engine in 'Tolvane::Core::KeyframeStream::' 'Tolvane::Core::RenderManager::' \
    'Tolvane::Audio::AudioTrackManager::'; do
    if grep -qF "$engine" <<<"$symbols"; then
        echo "engine class exported: $engine" >&2
        exit 1
    fi
done
