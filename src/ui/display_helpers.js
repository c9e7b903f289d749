// Helpers of the entry display, run in the application's script world (the
// page itself runs no script). Each call evaluates this file and then one
// of the functions below.

// The word-like run of text at the point (CSS pixels of the viewport), and
// before it the compound it stands in when it is joined to its neighbours
// by hyphens or apostrophes ("ice-cream"): [compound, word] or [word]; []
// when the point is on no word (beside a line's end, between words, in an
// empty part of the page).
function lexaraWordAt(x, y) {
  var range = document.caretRangeFromPoint(x, y);
  if (!range || range.startContainer.nodeType !== Node.TEXT_NODE) return [];
  var node = range.startContainer, text = node.data, at = range.startOffset;
  var words = [];
  if (typeof Intl === 'object' && Intl.Segmenter) {
    var segments = new Intl.Segmenter(undefined, {granularity: 'word'}).segment(text);
    for (var s of segments)
      if (s.isWordLike) words.push([s.index, s.index + s.segment.length]);
  } else {
    var re = /[\p{L}\p{M}\p{N}]+(?:['\u2019][\p{L}\p{M}\p{N}]+)*/gu, m;
    while ((m = re.exec(text)) !== null) words.push([m.index, m.index + m[0].length]);
  }
  // The caret stands before or after the character under the point; the
  // word is the one whose drawn box holds the point.
  for (var i = 0; i < words.length; ++i) {
    var w = words[i];
    if (at < w[0] || at > w[1]) continue;
    var r = document.createRange();
    r.setStart(node, w[0]);
    r.setEnd(node, w[1]);
    var boxes = r.getClientRects();
    for (var k = 0; k < boxes.length; ++k) {
      var b = boxes[k];
      if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) {
        var joiner = /^[-\u2010\u2011'\u2019]$/;
        var first = i, last = i;
        while (first > 0 && words[first - 1][1] + 1 === words[first][0] &&
               joiner.test(text.charAt(words[first - 1][1])))
          --first;
        while (last + 1 < words.length && words[last][1] + 1 === words[last + 1][0] &&
               joiner.test(text.charAt(words[last][1])))
          ++last;
        var word = text.substring(w[0], w[1]);
        if (first === last) return [word];
        return [text.substring(words[first][0], words[last][1]), word];
      }
    }
  }
  return [];
}

// The body as a document of its own: {body, style, images}. body is the
// markup with the fonts of every element that the page's style sheet chose
// (and the markup did not) as inline style, without scripts, frames,
// objects, media, links to style sheets, event handlers, and without any
// address of something outside but "#..." links and data: pictures;
// pictures from local files stand as src="lexara-image:N", N indexing
// images (their file: URLs), for the caller to put in as data. style is the
// body's own font, size and colours.
function lexaraStandalone() {
  var body = document.body;
  var copy = body.cloneNode(true);
  var shown = body.getElementsByTagName('*'), copied = copy.getElementsByTagName('*');
  for (var i = 0; i < shown.length; ++i) {
    var parent = shown[i].parentElement;
    var family = getComputedStyle(shown[i]).fontFamily;
    if (parent && getComputedStyle(parent).fontFamily !== family && copied[i].style)
      copied[i].style.fontFamily = family;
  }
  var dropped = 'script,noscript,iframe,frame,frameset,object,embed,applet,link,meta,base,' +
      'audio,video,source,track,portal,template';
  copy.querySelectorAll(dropped).forEach(function(e) { e.remove(); });
  copy.querySelectorAll('style').forEach(function(e) {
    if (/url\s*\(|@import|image-set/i.test(e.textContent)) e.remove();
  });
  var addresses = ['src', 'href', 'srcset', 'background', 'poster', 'action', 'formaction',
                   'data', 'cite', 'longdesc', 'usemap', 'ping', 'lowsrc', 'dynsrc', 'manifest',
                   'codebase', 'archive', 'profile', 'icon', 'imagesrcset', 'classid'];
  var images = [];
  Array.prototype.forEach.call(copy.getElementsByTagName('*'), function(e) {
    Array.prototype.slice.call(e.attributes).forEach(function(a) {
      var name = a.name.toLowerCase(), local = a.localName.toLowerCase();
      var value = a.value.trim();
      if (name.startsWith('on')) {
        e.removeAttributeNode(a);
      } else if (name === 'style') {
        var st = e.style;
        for (var k = st.length - 1; k >= 0; --k)
          if (/url\s*\(|image-set|@import/i.test(st.getPropertyValue(st[k])))
            st.removeProperty(st[k]);
        if (/url\s*\(|image-set|@import|expression\s*\(/i.test(e.getAttribute('style') || ''))
          e.removeAttribute('style');
      } else if (addresses.indexOf(local) >= 0) {
        if (local === 'href' && value.charAt(0) === '#') return;
        if (local === 'src' && e.localName === 'img') {
          if (/^data:image\//i.test(value)) return;
          var url = null;
          try { url = new URL(value, document.baseURI); } catch (err) {}
          if (url && url.protocol === 'file:') {
            images.push(url.href);
            e.setAttribute('src', 'lexara-image:' + (images.length - 1));
            return;
          }
        }
        e.removeAttributeNode(a);
      }
    });
  });
  var cs = getComputedStyle(body);
  var style = 'font-family: ' + cs.fontFamily + '; font-size: ' + cs.fontSize +
      '; color: ' + cs.color + '; background-color: ' + cs.backgroundColor;
  return {body: copy.innerHTML, style: style, images: images};
}
