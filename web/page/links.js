// Games handed out as links: "Share" gives the link of a game on the data disk, and a page
// opened from such a link shows the game's picture and offers to put it on the data disk,
// replacing a game of that password only when the player says so. The game travels in the
// link's fragment, which the browser sends to no server.
import { dataDiskFiles, gameOnDataDisk, putGame, whenDataDiskLoaded } from './disks.js';
import { $, focusGame, tell } from './state.js';
import { makeLink, readLink } from './tool.js';

const LINK_KEY = '#game=';

let offered = null;  // the game of the link opened: { password, bytes }

function pageAddress() {
  return location.href.replace(/#.*$/, '');
}

// The link leaves the address once it is taken care of, so that a reload does not offer it
// again.
function forgetLink() {
  if (location.hash) history.replaceState(null, '', pageAddress());
}

export async function share() {
  const file = dataDiskFiles().find((each) => each.name === $('saves').value);
  if (!file) return;
  const link = await makeLink(file.name, file.bytes);
  if (!link.ok) {
    tell(`${file.name} cannot be shared: ${link.message}.`, true);
    return;
  }
  $('share-link').value = pageAddress() + link.text;
  $('share-about').textContent =
    `The link to ${file.name}: whoever opens it can put the game on their data disk.`;
  $('share-panel').hidden = false;
  $('share-link').focus();
  $('share-link').select();
}

async function copyLink() {
  try {
    await navigator.clipboard.writeText($('share-link').value);
    tell('The link is copied.');
  } catch {
    $('share-link').select();
    tell('Copy the link with Ctrl+C: it is selected.');
  }
}

function closeShare() {
  $('share-panel').hidden = true;
  $('share').focus();
}

function closeOffer() {
  offered = null;
  $('offer').hidden = true;
  forgetLink();
  focusGame();
}

async function openLink() {
  if (!location.hash.startsWith(LINK_KEY)) return;
  let game;
  try {
    game = await readLink(location.hash);
  } catch (error) {
    tell(`The game in this link cannot be read here: ${error.message}.`, true);
    return;
  }
  if (!game.ok) {
    forgetLink();
    tell(`This link holds no game to put on the data disk: ${game.message}. ` +
         'The data disk is as it was.', true);
    return;
  }
  offered = { password: game.text, bytes: game.bytes };
  $('offer-heading').textContent = `A game in this link: ${game.text}`;
  $('offer-picture').innerHTML = game.picture;  // the tool's own SVG, its texts escaped
  $('offer-put').textContent = `Put ${game.text} on the data disk`;
  $('offer').hidden = false;
  $('offer-heading').focus();
}

async function takeOffer() {
  if (!offered) return;
  const { password, bytes } = offered;
  await whenDataDiskLoaded();
  if (gameOnDataDisk(password) &&
      !window.confirm(`A game ${password} is on the data disk already. Replace it with the ` +
                      'game of this link?')) {
    tell(`${password} on the data disk is as it was; the link's game is not stored.`);
    closeOffer();
    return;
  }
  const why = putGame(password, bytes);
  tell(why ? `${password} is not put on the data disk: ${why}.`
           : `${password} is on the data disk: REMEMBER it with the password ${password.trim()}.`,
       Boolean(why));
  closeOffer();
}

export function setUpLinks() {
  $('share').addEventListener('click', share);
  $('share-copy').addEventListener('click', copyLink);
  $('share-close').addEventListener('click', closeShare);
  $('offer-put').addEventListener('click', takeOffer);
  $('offer-not').addEventListener('click', () => {
    tell('The link\'s game is not stored; the data disk is as it was.');
    closeOffer();
  });
  for (const panel of [$('share-panel'), $('offer')]) {
    panel.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') (panel === $('offer') ? closeOffer : closeShare)();
    });
  }
  window.addEventListener('hashchange', openLink);
  openLink();
}
