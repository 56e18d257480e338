// The screen: the 320 x 200 frame at 4:3, as large as the stage allows, scaled by whole
// blocks first and only the remainder filtered, so that every frame pixel stays sharp.
import { $, focusGame, state, tell } from './state.js';

const WIDTH = 320;
const HEIGHT = 200;

let canvas, stage, screen, frameContext, frameImage, blocks, blocksContext;
let hasFrame = false;
let painting = 0;  // a paint asked for at the next display frame
let firstFrameShown = () => {};

// `onFirstFrame` runs once the first frame is on the screen.
export function setUpScreen(onFirstFrame) {
  firstFrameShown = onFirstFrame;
  canvas = $('screen');
  stage = $('stage');
  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  frameContext = frame.getContext('2d');
  frameImage = frameContext.createImageData(WIDTH, HEIGHT);
  blocks = document.createElement('canvas');
  blocksContext = blocks.getContext('2d');
  screen = canvas.getContext('2d', { alpha: false });
  new ResizeObserver(layout).observe(stage);
  window.addEventListener('resize', layout);
  layout();
}

function layout() {
  const ratio = window.devicePixelRatio || 1;
  const room = stage.getBoundingClientRect();
  const roomWidth = Math.max(1, Math.floor(room.width * ratio));
  const roomHeight = Math.max(1, Math.floor(room.height * ratio));
  let width = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
  let height = Math.round(width * 3 / 4);
  if (height > roomHeight) {
    height = roomHeight;
    width = Math.round(height * 4 / 3);
  }
  width = Math.max(1, width);
  height = Math.max(1, height);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  blocks.width = WIDTH * Math.max(1, Math.floor(width / WIDTH));
  blocks.height = HEIGHT * Math.max(1, Math.floor(height / HEIGHT));
  paint();
}

function paint() {
  if (!hasFrame) {
    screen.fillStyle = '#000';
    screen.fillRect(0, 0, canvas.width, canvas.height);
    return;
  }
  blocksContext.imageSmoothingEnabled = false;
  blocksContext.drawImage(frameContext.canvas, 0, 0, blocks.width, blocks.height);
  screen.imageSmoothingEnabled = true;
  screen.imageSmoothingQuality = 'low';  // bilinear
  screen.drawImage(blocks, 0, 0, canvas.width, canvas.height);
}

export function drawFrame(rgba) {
  frameImage.data.set(rgba);
  frameContext.putImageData(frameImage, 0, 0);
  hasFrame = true;
  // Scaling waits for the display's next frame, so that it never holds up the program.
  if (!painting) {
    painting = requestAnimationFrame(() => {
      painting = 0;
      paint();
      if (state.firstFrame === null) {
        state.firstFrame = performance.now();
        firstFrameShown();
      }
    });
  }
}

export function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if ($('app').requestFullscreen) {
    $('app').requestFullscreen().catch(() => tell('This browser does not allow full screen here.'));
  }
  focusGame();
}
