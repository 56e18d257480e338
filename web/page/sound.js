// The speaker through Web Audio. The program hands over each burst's samples and sleeps for
// its length; the bursts of one run of sound are queued end to end on the audio clock, a
// little behind the program. The audio context starts with the first key (as browsers
// allow) and is suspended after a second of silence.
import { $, focusGame, state } from './state.js';

const SAMPLE_RATE = 44100;
// The sound runs this far behind the program, room for a late wake-up between two bursts.
const SOUND_LEAD = 0.04;
// After this long without a burst the sound device is let go, so an idle page costs nothing.
const SUSPEND_AFTER_MS = 1000;

let audio = null;
let volume = null;
let muted = false;  // the person's choice is read once the program has started
let soundStart = 0;     // audio time of the current run's first sample
let soundSamples = 0;   // samples queued in the current run
let suspendTimer = 0;

export function startSound() {
  if (audio || muted) return;
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  try {
    audio = new Context({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  } catch (error) {
    audio = new Context();
  }
  volume = audio.createGain();
  volume.connect(audio.destination);
  audio.onstatechange = () => {
    state.sound = audio.state;
  };
}

export function queueSound(samples, restart) {
  ++state.tones;
  state.toneSeconds += samples.length / SAMPLE_RATE;
  if (!audio || muted) return;
  if (audio.state !== 'running') {
    audio.resume();
    restart = true;
  }
  const now = audio.currentTime;
  const end = soundStart + soundSamples / SAMPLE_RATE;
  if (restart || end < now) {
    soundStart = now + SOUND_LEAD;
    soundSamples = 0;
  }
  const buffer = audio.createBuffer(1, samples.length, SAMPLE_RATE);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(volume);
  source.start(soundStart + soundSamples / SAMPLE_RATE);
  soundSamples += samples.length;
  clearTimeout(suspendTimer);
  const playing = soundStart + soundSamples / SAMPLE_RATE - now;
  suspendTimer = setTimeout(() => audio.suspend(), playing * 1000 + SUSPEND_AFTER_MS);
}

function setMuted(on, remember = true) {
  muted = on;
  if (remember) localStorage.setItem('quizzatron.muted', on ? 'yes' : 'no');
  const button = $('mute');
  button.setAttribute('aria-pressed', String(on));
  button.textContent = on ? 'Sound off' : 'Mute';
  if (on && audio) audio.suspend();
  // A sound device may start only at the person's action.
  if (!on && remember) startSound();
}

export function setUpSound() {
  $('mute').addEventListener('click', () => {
    setMuted(!muted);
    focusGame();
  });
}

// The person's earlier choice. The storage of a fresh browser profile can take a while to
// open: not before the first frame.
export function recallMuted() {
  setTimeout(() => setMuted(localStorage.getItem('quizzatron.muted') === 'yes', false));
}
