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
  return d.execCommand(name, false, v === null || v === undefined ? null : v);
}
// The body's markup with every line feed that the reader sees as a line
// break (text whose white space keeps its lines, as in <pre>) turned into
// <br>. The document itself is left as it is.
function markupWithBreaks() {
  if (!d.body) return '';
  var copy = d.body.cloneNode(true);
  var raw = /^(textarea|script|style|xmp|iframe|noembed|noframes|noscript|plaintext|title)$/;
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
function output(name, minimum) {
  if ((status(name) & minimum) !== minimum) return [false, null];
  return [true, value(name)];
}
