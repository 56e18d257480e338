// A saved game's file is named by its password, as the game types it: at most 8 letters,
// digits and spaces (capitals; trailing spaces are no part of a DOS name). The name a file
// goes onto the data disk as, or null when it is no password.
export function passwordName(fileName) {
  const name = fileName.toUpperCase().replace(/ +$/, '');
  return /^[A-Z0-9 ]{1,8}$/.test(name) ? name : null;
}
