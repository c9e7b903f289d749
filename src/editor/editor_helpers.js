// The editing helpers that every script of the word editor's view starts
// with (see editor_view.h). They run in the application's script world,
// never the page's. `d` is the document; TAGS, the block format tags of the
// format menu, is defined in front of this by the view.
var d = document;
function range() {
  var s = d.getSelection();
  return s && s.rangeCount ? s.getRangeAt(0) : null;
}
function inBody(n) { return !!(n && d.body && d.body.contains(n)); }
function caretElement() {
  var r = range();
  if (!r) return null;
  var n = r.startContainer;
  if (n.nodeType === 1 && !r.collapsed && r.startContainer === r.endContainer &&
      r.endOffset === r.startOffset + 1 && n.childNodes[r.startOffset].nodeType === 1)
    n = n.childNodes[r.startOffset];
  else if (n.nodeType !== 1)
    n = n.parentNode;
  return n && n !== d.body && inBody(n) ? n : null;
}
function tagOf(n) { return n && n.tagName ? n.tagName.toLowerCase() : ''; }
function currentBlock() {
  var r = range();
  if (!r) return '';
  for (var n = r.startContainer; n && n !== d.body; n = n.parentNode) {
    if (n.nodeType !== 1) continue;
    var t = tagOf(n);
    if (t === 'li') {
      var p = tagOf(n.parentNode);
      if (TAGS.indexOf(p) >= 0) return p;
      continue;
    }
    if (TAGS.indexOf(t) >= 0) return t;
  }
  return '';
}
function listAt() {
  var r = range();
  for (var n = r ? r.startContainer : null; n && n !== d.body; n = n.parentNode)
    if (/^(ol|ul|dir|menu)$/.test(tagOf(n))) return n;
  return null;
}
function rename(el, tag) {
  var s = d.getSelection();
  var a = s.anchorNode, ao = s.anchorOffset, f = s.focusNode, fo = s.focusOffset;
  var n = d.createElement(tag);
  for (var i = 0; i < el.attributes.length; ++i)
    n.setAttribute(el.attributes[i].name, el.attributes[i].value);
  while (el.firstChild) n.appendChild(el.firstChild);
  el.parentNode.replaceChild(n, el);
  try { s.setBaseAndExtent(a, ao, f, fo); } catch (e) {}
  return true;
}
function setBlock(tag) {
  var lists = {ol: 'insertOrderedList', ul: 'insertUnorderedList',
               dir: 'insertUnorderedList', menu: 'insertUnorderedList'};
  if (!lists[tag]) return d.execCommand('formatBlock', false, tag);
  var l = listAt();
  var cur = tagOf(l);
  if (l && cur === tag) return true;
  if (l && (cur === 'dir' || cur === 'menu' || tag === 'dir' || tag === 'menu'))
    return rename(l, tag);
  if (!d.execCommand(lists[tag], false, null)) return false;
  l = listAt();
  if (l && tagOf(l) !== tag) rename(l, tag);
  return true;
}
function position(on) {
  var e = caretElement();
  if (!e) return false;
  if (on) {
    var r = e.getBoundingClientRect();
    e.style.position = 'absolute';
    e.style.left = Math.round(r.left + window.scrollX) + 'px';
    e.style.top = Math.round(r.top + window.scrollY) + 'px';
  } else {
    e.style.position = '';
    e.style.left = '';
    e.style.top = '';
    if (!e.getAttribute('style')) e.removeAttribute('style');
  }
  return true;
}
// The font commands, which the editor carries out itself. The engine's own
// take the attribute off an enclosing font element (the one around the
// whole entry, say) and give it back, as a style, to everything else that
// element holds, so that one word's size rewrites every block of the entry.
// Here the selected text alone changes: each selected piece of text goes
// into a font element of its own, or the font element that holds just that
// piece takes the attribute. With nothing selected, a font element at the
// caret, marked and holding a zero-width space, takes what is typed next;
// dropTypingMarks takes the marks and their spaces out again.
var FONT_ATTRS = {fontSize: 'size', fontName: 'face'};
var TYPING_MARK = 'data-lexara-typing';
var RAW_TEXT = /^(textarea|script|style|xmp|iframe|noembed|noframes|noscript|plaintext|title)$/;
var STRUCTURE = /^(ul|ol|dir|menu|dl|table|thead|tbody|tfoot|tr|colgroup|select|optgroup)$/;
function typingFont(r, attr, value) {
  var at = r.startContainer.nodeType === 3 ? r.startContainer.parentNode : r.startContainer;
  if (tagOf(at) === 'font' && at.hasAttribute(TYPING_MARK) && at.textContent === '\u200b') {
    at.setAttribute(attr, value);
    return true;
  }
  var f = d.createElement('font');
  f.setAttribute(attr, value);
  f.setAttribute(TYPING_MARK, '');
  var t = d.createTextNode('\u200b');
  f.appendChild(t);
  r.insertNode(f);
  var caret = d.createRange();
  caret.setStart(t, 1);
  caret.collapse(true);
  var s = d.getSelection();
  s.removeAllRanges();
  s.addRange(caret);
  return true;
}
function setFontAttribute(attr, v) {
  var r = range();
  if (!r || !inBody(r.startContainer) || !inBody(r.endContainer)) return false;
  var value = String(v);
  if (r.collapsed) return typingFont(r, attr, value);
  // The pieces first: moving a text node moves the range's ends with it.
  var pieces = [];
  var root = r.commonAncestorContainer;
  var walk = d.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (var n = root.nodeType === 3 ? root : walk.nextNode(); n; n = walk.nextNode()) {
    if (!r.intersectsNode(n)) continue;
    var start = n === r.startContainer ? r.startOffset : 0;
    var end = n === r.endContainer ? r.endOffset : n.data.length;
    var p = n.parentNode;
    if (start >= end || !p || RAW_TEXT.test(tagOf(p))) continue;
    // The white space between the items of a list or the cells of a table
    // is no text of the entry.
    if (STRUCTURE.test(tagOf(p)) && !/\S/.test(n.data.slice(start, end))) continue;
    pieces.push([n, start, end]);
  }
  var first = null, last = null;
  pieces.forEach(function(piece) {
    var t = piece[0];
    if (piece[2] < t.data.length) t.splitText(piece[2]);
    if (piece[1] > 0) t = t.splitText(piece[1]);
    var p = t.parentNode, f;
    if (tagOf(p) === 'font' && p.childNodes.length === 1) {
      f = p;
    } else {
      f = d.createElement('font');
      p.insertBefore(f, t);
      f.appendChild(t);
    }
    f.setAttribute(attr, value);
    if (!first) first = t;
    last = t;
  });
  if (!first) return false;
  var sel = d.createRange();
  sel.setStart(first, 0);
  sel.setEnd(last, last.data.length);
  var s = d.getSelection();
  s.removeAllRanges();
  s.addRange(sel);
  return true;
}
function dropTypingMarks() {
  if (!d.body) return;
  var marks = d.body.querySelectorAll('font[' + TYPING_MARK + ']');
  for (var i = 0; i < marks.length; ++i) {
    var f = marks[i], t = f.firstChild;
    f.removeAttribute(TYPING_MARK);
    if (t && t.nodeType === 3 && t.data.charAt(0) === '\u200b') {
      t.deleteData(0, 1);
      if (!t.data) f.removeChild(t);
    }
    if (!f.firstChild && f.parentNode) f.parentNode.removeChild(f);
  }
}
function status(name) {
  if (!d.body) return 0;
  if (name === '#position') {
    var e = caretElement();
    return 1 | (e ? 2 : 0) | (e && getComputedStyle(e).position === 'absolute' ? 4 : 0);
  }
  if (name === '#blockformats') return 3;
  try {
    return (d.queryCommandSupported(name) ? 1 : 0) | (d.queryCommandEnabled(name) ? 2 : 0) |
           (d.queryCommandState(name) ? 4 : 0);
  } catch (e) {
    return 0;
  }
}
function value(name) {
  if (name === 'formatBlock') return currentBlock();
  try { return d.queryCommandValue(name); } catch (e) { return ''; }
}
function exec(name, minimum, v) {
  if ((status(name) & minimum) !== minimum) return false;
  if (name === '#position') return position(!!v);
  if (name === 'formatBlock') return setBlock(v);
  if (FONT_ATTRS[name]) return setFontAttribute(FONT_ATTRS[name], v);
  return d.execCommand(name, false, v === null || v === undefined ? null : v);
}
// The body's markup with every line feed that the reader sees as a line
// break (text whose white space keeps its lines, as in <pre>) turned into
// <br>. The document itself is left as it is.
function markupWithBreaks() {
  if (!d.body) return '';
  var copy = d.body.cloneNode(true);
  var raw = RAW_TEXT;
  var keeps = /^(pre|pre-wrap|pre-line|break-spaces)$/;
  var live = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT);
  var mirror = d.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
  var lined = [], a, b;
  while ((a = live.nextNode()) && (b = mirror.nextNode())) {
    var p = a.parentNode;
    if (a.data.indexOf('\n') < 0 || !p || p.nodeType !== 1 || raw.test(tagOf(p))) continue;
    if (keeps.test(getComputedStyle(p).whiteSpace)) lined.push(b);
  }
  lined.forEach(function(t) {
    var f = d.createDocumentFragment();
    t.data.split('\n').forEach(function(part, i) {
      if (i) f.appendChild(d.createElement('br'));
      if (part) f.appendChild(d.createTextNode(part));
    });
    t.parentNode.replaceChild(f, t);
  });
  return copy.innerHTML;
}
// The markup that Save in HTML view stores, without the font element that
// opening an entry puts around it (`wrapper`, as that markup writes it):
// the entry's own markup.
function entryMarkup(wrapper) {
  var m = markupWithBreaks();
  var b = d.body, t = d.createElement('template');
  t.innerHTML = wrapper;
  var w = t.content.firstChild, only = null;
  if (!b || !w || w.nodeType !== 1) return m;
  for (var n = b.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 3 && !/\S/.test(n.data)) continue;
    if (only || n.nodeType !== 1) return m;
    only = n;
  }
  if (!only || !only.cloneNode(false).isEqualNode(w.cloneNode(false))) return m;
  var c = d.createElement('template');
  c.innerHTML = m;
  for (var e = c.content.firstChild; e; e = e.nextSibling)
    if (e.nodeType === 1) return e.innerHTML;
  return m;
}
function output(name, minimum) {
  if ((status(name) & minimum) !== minimum) return [false, null];
  return [true, value(name)];
}
