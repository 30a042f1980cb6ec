/*
 * Builds the JavaScript the window evaluates in its pages: a gather script, a script that hides
 * one DIV, and a script that reads a secondary document's text. GatherScript puts the serialiser
 * ahead of the gather expression. The serialiser defines the global KorvaneMarkup function, which
 * the gather expression calls, so both must run in one evaluation. The evaluation's value is the
 * object the gather expression returns. Each field is read inside its own try, so a failing read
 * leaves that field at its empty default while the others are still filled. A frame whose document
 * throws on access is skipped without stopping the loop over frames.
 */
#include "korvane/shell/page_scripts.h"

namespace korvane::shell {
namespace {

// The body markup serialiser. It writes the markup the extractors were written against:
// element names in upper case; an attribute value without quotes when it is simple (non-empty,
// no blank, none of " ' = < > `), in quotes otherwise; address-valued attributes, the
// attributes of PARAM and custom (non-standard) attributes always in quotes; attribute names
// spelt as the page's source spells them.
const char* const kSerializer = R"JS(
var KorvaneMarkup = (function () {
  'use strict';
  var VOID = {AREA:1,BASE:1,BASEFONT:1,BGSOUND:1,BR:1,COL:1,EMBED:1,FRAME:1,HR:1,IMG:1,INPUT:1,
              KEYGEN:1,LINK:1,META:1,PARAM:1,SOURCE:1,TRACK:1,WBR:1};
  var RAW = {SCRIPT:1,STYLE:1,XMP:1,IFRAME:1,NOEMBED:1,NOFRAMES:1,PLAINTEXT:1,NOSCRIPT:1};
  var ADDRESS = {href:1,src:1,action:1,codebase:1,data:1,background:1};
  var PROPERTY = {'class':'classname','for':'htmlfor','http-equiv':'httpequiv',
                  'accept-charset':'acceptcharset'};
  var known = new Map();

  // The lower-cased property names of an element's interface: an attribute that reflects no
  // property is one the page made up.
  function propertiesOf(el) {
    var proto = Object.getPrototypeOf(el);
    var set = known.get(proto);
    if (!set) {
      set = new Set();
      for (var k in el) set.add(String(k).toLowerCase());
      known.set(proto, set);
    }
    return set;
  }
  function isStandard(el, name) {
    if (name.indexOf('aria-') === 0 || name === 'role') return true;
    if (name.indexOf('data-') === 0 || name.indexOf(':') >= 0) return false;
    return propertiesOf(el).has(PROPERTY[name] || name);
  }
  function escapeText(t) {
    return t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
            .replace(/\u00a0/g, '&nbsp;');
  }
  function escapeValue(v) {
    return v.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;');
  }
  function isSimple(v) { return v.length > 0 && !/[\s"'=<>`]/.test(v); }

  function attributes(el, tag, nameCase) {
    var out = '';
    for (var i = 0; i < el.attributes.length; i++) {
      var a = el.attributes[i];
      var lower = a.name.toLowerCase();
      var quoted = tag === 'PARAM' || ADDRESS[lower] === 1 || !isStandard(el, lower) ||
                   !isSimple(a.value);
      var name = Object.prototype.hasOwnProperty.call(nameCase, lower) ? nameCase[lower] : a.name;
      out += ' ' + name + '=' + (quoted ? '"' + escapeValue(a.value) + '"' : escapeValue(a.value));
    }
    return out;
  }

  function node(n, nameCase, out, rawParent) {
    switch (n.nodeType) {
      case 1: {
        var tag = n.localName.toUpperCase();
        out.push('<' + tag + attributes(n, tag, nameCase) + '>');
        if (VOID[tag] === 1) return;
        var kids = tag === 'TEMPLATE' && n.content ? n.content.childNodes : n.childNodes;
        for (var i = 0; i < kids.length; i++) node(kids[i], nameCase, out, RAW[tag] === 1);
        out.push('</' + tag + '>');
        return;
      }
      case 3:
        out.push(rawParent ? n.data : escapeText(n.data));
        return;
      case 4:
        out.push('<![CDATA[' + n.data + ']]>');
        return;
      case 8:
        out.push('<!--' + n.data + '-->');
        return;
    }
  }

  return function (root, nameCase) {
    if (!root) return '';
    var out = [];
    node(root, nameCase || {}, out, false);
    return out.join('');
  };
})();
)JS";

// Frames: this engine version offers no frame interface, so the sources come from the frames
// whose documents the page's own origin may read; frames of other origins are left out.
const char* const kGather = R"JS(
(function (nameCase) {
  var result = { body: '', title: '', divIds: [], frames: [], charset: '' };
  try { result.title = document.title || ''; } catch (e) {}
  try { result.charset = document.characterSet || ''; } catch (e) {}
  try { result.body = KorvaneMarkup(document.body, nameCase); } catch (e) { result.body = ''; }
  try {
    var divs = document.getElementsByTagName('div');
    for (var i = 0; i < divs.length; i++) result.divIds.push(divs[i].id || '');
  } catch (e) {}
  try {
    for (var f = 0; f < window.frames.length; f++) {
      try {
        var d = window.frames[f].document;
        var doctype = d.doctype ? new XMLSerializer().serializeToString(d.doctype) + '\n' : '';
        result.frames.push(doctype + d.documentElement.outerHTML);
      } catch (e) {}
    }
  } catch (e) {}
  return result;
})(%1)
)JS";

}  // namespace

// QString::arg is applied to the gather text alone, so only its %1 is replaced and the
// serialiser's source is never scanned for placeholders. nameCasesJson is pasted in verbatim as
// the argument expression, so it must be valid JavaScript. For example, {"onclick":"onClick"}
// writes an onclick attribute as onClick. Names missing from the object keep the page's spelling.
// A falsy argument falls back to {} inside KorvaneMarkup.
QString GatherScript(const QString& nameCasesJson) {
  return QString::fromUtf8(kSerializer) + QString::fromUtf8(kGather).arg(nameCasesJson);
}

// The index counts getElementsByTagName('div') in document order, the same order GatherScript
// reports divIds in. An index taken from divIds therefore names the same element only while the
// document is unchanged. The script evaluates to true once the DIV is hidden and false when the
// index is out of range; for example, index 5 with three DIVs returns false.
QString HideDivScript(int index) {
  return QStringLiteral(
             "(function(){var d=document.getElementsByTagName('div')[%1];"
             "if(d){d.style.display='none';return true;}return false;})()")
      .arg(index);
}

// A non-HTML document with a root element is serialised whole. An HTML document gives its body's
// innerText, or an empty string when it has no body. Any exception also yields an empty string, so
// the caller always receives a string.
QString SecondaryTextScript() {
  return QStringLiteral(R"JS(
(function () {
  try {
    if (!(document instanceof HTMLDocument) && document.documentElement)
      return new XMLSerializer().serializeToString(document);
    return document.body ? document.body.innerText : '';
  } catch (e) { return ''; }
})()
)JS");
}

}  // namespace korvane::shell
