// A phone or tablet: the narrow screen's menu, the system keyboard from a tap on the picture,
// and the picture kept in view above that keyboard while it is up.
import { openKeyboard } from './keys.js';
import { $ } from './state.js';

export function setUpPhone() {
  const bar = $('bar');
  const menu = $('menu-button');
  menu.addEventListener('click', () => {
    menu.setAttribute('aria-expanded', String(bar.classList.toggle('open')));
  });
  // At the click, which comes after the tap has put the focus on the picture.
  let touched = false;
  const screen = $('screen');
  screen.addEventListener('pointerdown', (e) => {
    touched = e.pointerType === 'touch' || e.pointerType === 'pen';
  });
  screen.addEventListener('click', () => {
    if (touched) openKeyboard();
  });

  // Where the browser does not make the page smaller for its keyboard, the page fits the
  // picture into what stays visible: the question and the input line are in it.
  const visible = window.visualViewport;
  if (!visible) return;
  const typing = $('typing');
  const fit = () => {
    const up = document.activeElement === typing;
    document.documentElement.classList.toggle('typing', up);
    document.documentElement.style.setProperty('--visible-height', `${visible.height}px`);
    if (up) window.scrollTo(0, 0);
  };
  visible.addEventListener('resize', fit);
  typing.addEventListener('focus', fit);
  typing.addEventListener('blur', fit);
  fit();
}
