// The planner's page: it holds the whole state (the sites, the map's
// options, the view) and sends it with each request; the server keeps no
// one's state.  Every text is put in by textContent, every picture by a
// data: or blob: URL, so that nothing the server or a file says is ever
// read as markup.
(function () {
  'use strict';

  // The server's bound on one map's cells (kMostPlanCells).
  const MOST_CELLS = 4194304;
  // A change shows a map at four times the step first, then the full one.
  const PREVIEW_STEP = 4;
  // The pointer's ground readout asks the server at most this often.
  const POSITION_EVERY_MS = 250;
  // The azimuth's arrow, in screen pixels whatever the zoom.
  const ARROW_PIXELS = 48;
  // The scale bar's most width, in pixels.
  const SCALE_PIXELS = 120;
  // The map over the relief: the hillshade shows through it.
  const MAP_OPACITY = 0.78;
  // carte's default zone: the sites' box widened by this (kDefaultMargin).
  const DEFAULT_MARGIN_KM = 5;
  // A view's step widened a little past the bound on cells, so that the
  // server's rounding of the columns and rows cannot pass it.
  const STEP_MARGIN = 1.01;
  // A moved view's zone to the metre (1000 a km), its step to three digits
  // (within STEP_MARGIN of the bound).
  const VIEW_ROUNDING = 1000;
  const STEP_DIGITS = 3;
  // The step of the finite differences that place typed coordinates.
  const PROBE_KM = 0.1;
  // Newton's steps for them: the frame is smooth, a few suffice.
  const NEWTON_STEPS = 4;
  // The panes of the pictures, under Leaflet's overlay pane (400).
  const RELIEF_PANE_Z = '300';
  const MAP_PANE_Z = '350';
  // The fields of an ANTENNES line, in its order: what a site sends.
  const SITE_FIELDS = ['x', 'y', 'z', 'azimut', 'tilt', 'frequence', 'puissance', 'perte',
                       'fichier', 'numero'];
  // The page's id on every POST (X-Page): a newer map or file of this
  // tab cancels only this tab's older one.
  const PAGE_ID = pageId();
  // A view clipped to the ground's box may still have a corner off the
  // ground, whose edges are curves in the frame: the box taken in by
  // these shares of its size, each tried after a refusal of the last.
  const GROUND_INSETS = [0.005, 0.03, 0.1];
  // The undo steps kept in the browser's storage with the page's state.
  const MOST_KEPT_STEPS = 100;
  // How long "Copier la commande" says it copied.
  const COPIED_MS = 2000;
  // ITM's --variabilite: the percentages each mode reads (carte --help):
  // modes 0, 10, 20, 30 only the situations (the confidence); 3 and 23
  // all three; every other the time and the situations.  The reliability
  // and the confidence, when given, take the three's place.
  function itmUses(mode, pair) {
    const m = Number(mode);
    if (pair) return new Set(m % 10 === 0 ? ['confiance'] : ['fiabilite', 'confiance']);
    if (m % 10 === 0) return new Set(['situations']);
    if (m === 3 || m === 23) return new Set(['temps', 'lieux', 'situations']);
    return new Set(['temps', 'situations']);
  }
  const ITM_PERCENTAGES = new Set(['temps', 'lieux', 'situations', 'fiabilite', 'confiance']);
  // carte's --arriere names.
  const BACK_HALVES = [['y', 'y (comme liaison)'], ['azimut', 'azimut (à plus de 90°)']];
  // carte's ITM options, by their names without "--"; a choice's values as carte reads them.
  const ITM_CHOICES = {
    climat: ['equatorial', 'continental-subtropical', 'maritime-subtropical', 'desertique',
             'continental-tempere', 'maritime-tempere-terre', 'maritime-tempere-mer'],
    polarisation: ['verticale', 'horizontale'],
  };
  // Their labels, and the choices' texts, in the page's French.
  const ITM_LABELS = {
    climat: 'climat', polarisation: 'polarisation', permittivite: 'permittivité relative',
    conductivite: 'conductivité', refractivite: 'réfractivité', ns: 'Ns', variabilite: 'variabilité',
    temps: 'temps', lieux: 'lieux', situations: 'situations', fiabilite: 'fiabilité',
    confiance: 'confiance',
  };
  const ITM_CHOICE_TEXTS = {
    equatorial: 'équatorial', 'continental-subtropical': 'continental subtropical',
    'maritime-subtropical': 'maritime subtropical', desertique: 'désertique',
    'continental-tempere': 'continental tempéré', 'maritime-tempere-terre': 'maritime tempéré (terre)',
    'maritime-tempere-mer': 'maritime tempéré (mer)',
  };
  // Decimals shown of the sites' own coordinates: a degree's fifth is
  // about a metre, as is a CRS's metre to the centimetre more than enough.
  const DEGREE_DECIMALS = 5;
  const METRE_DECIMALS = 2;
  // The frame's km shown to the metre.
  const KM_DECIMALS = 3;
  // A number as a field takes it: decimal digits, a point or a comma, an exponent.
  const DECIMAL = /^[+-]?(\d+[.,]?\d*|[.,]\d+)(e[+-]?\d+)?$/i;
  const ITM_UNITS = {
    permittivite: '', conductivite: 'S/m', ns: 'N', refractivite: 'N', temps: '%', lieux: '%',
    situations: '%', fiabilite: '%', confiance: '%', variabilite: '',
  };
  const DOWNLOADS = [['antennes', 'ANTENNES'], ['svg', 'SVG'], ['png', 'PNG'], ['csv', 'CSV'],
                     ['geotiff', 'GeoTIFF'], ['kmz', 'KMZ']];
  const EARTH_ONLY = new Set(['geotiff', 'kmz']);

  const $ = (id) => document.getElementById(id);

  // The state the page holds.
  let etat = null;
  let sites = [];          // each: the ANTENNES fields, km: [x, y], actif
  let chosen = -1;         // the selected site's index
  let asked = {};          // the map's options the user changed
  let view = null;         // {wanted, pas, inset} once the user moved the view
  let home = null;         // {zone, pas}: the start's view, whatever the sites do
  let shown = null;        // the map shown in full: {body, commande}
  let savedSites = '';     // the sites as last downloaded (or read), to warn of edits
  const undone = [];
  const redone = [];

  // What the page shows.
  let map = null;
  let overlay = null;
  let relief = null;
  let contour = null;
  let legend = null;
  let mapping = null;      // the running map's AbortController
  let downloading = null;  // the running download's
  let celling = null;      // the running cell's
  let lastPoint = null;    // the last clicked cell, km
  let positionsMissing = false;
  const markers = [];      // per site: {site, tip, line}

  // ---- Messages

  function say(text, info) {
    const m = $('message');
    m.textContent = text || '';
    m.className = info ? 'info' : '';
  }

  // A refusal: its reason, and the field it names marked.
  function refused(answer, fallback) {
    say(answer.erreur || fallback);
    markField(answer.champ || null, answer.erreur || '');
  }

  let marked = null;  // the id of the field a refusal named

  // A refusal's "champ" as the page sent it: a site's field when the
  // reason names the site ("antenne N"), else the map's option or ITM's.
  function markField(champ, reason) {
    if (marked && $(marked)) $(marked).classList.remove('faux');
    marked = null;
    if (!champ) return;
    const name = String(champ).replace(/^itm[.,: ]*/, '').replace(/_site$/, '');
    const site = /antenne (\d+)/.exec(reason || '');
    if (site && SITE_FIELDS.includes(name)) {
      const i = Number(site[1]) - 1;
      if (i >= 0 && i < sites.length && i !== chosen) choose(i);
      marked = 'champ-' + name;
    } else if ($('option-' + name)) {
      marked = 'option-' + name;
    } else if ($('itm-' + name)) {
      marked = 'itm-' + name;
    }
    if (marked && $(marked)) $(marked).classList.add('faux');
  }

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (className) e.className = className;
    return e;
  }

  // ---- The server

  function pageId() {
    if (window.crypto && crypto.randomUUID) return crypto.randomUUID();
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function post(path, body, signal) {
    return fetch(path, {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Page': PAGE_ID},
      body: JSON.stringify(body),
      signal,
    });
  }

  async function answerOf(response) {
    try {
      return await response.json();
    } catch (e) {
      return {erreur: 'réponse illisible du serveur (' + response.status + ')'};
    }
  }

  // ---- The frame

  function kind() {
    return (etat.repere && etat.repere.coordonnees) || 'km';
  }

  // The sites' own coordinates as shown: to the metre on the earth,
  // whole on the plane, where they are the frame's km as typed.
  function coordinateText(v) {
    if (typeof v !== 'number') return v;
    switch (kind()) {
      case 'geo': return Number(v.toFixed(DEGREE_DECIMALS));
      case 'crs': return Number(v.toFixed(METRE_DECIMALS));
      default: return v;
    }
  }

  function kmText(km) {
    return 'x ' + km[0].toFixed(KM_DECIMALS) + ' km, y ' + km[1].toFixed(KM_DECIMALS) + ' km';
  }

  function kmOf(site) {
    return site.km || [site.x, site.y];
  }

  // A site as sent: its ANTENNES fields and whether it is on.  The
  // switched-off sites are sent too, so that every site keeps its number.
  function fieldsOf(site) {
    const sent = {};
    for (const f of SITE_FIELDS) sent[f] = site[f];
    sent.actif = site.actif !== false;
    return sent;
  }

  function activeSites() {
    return sites.filter((s) => s.actif !== false);
  }

  function sentSites() {
    return sites.map(fieldsOf);
  }

  // The options with the view's zone and step always: the start's view
  // until the user moves it, so that the map never follows the sites.
  function sentOptions() {
    const sent = Object.assign({}, asked);
    if (view) {
      // To the metre inward and the step to three digits: a command line
      // one can read, the zone still within the ground.
      const z = groundClipped(view.wanted, view.inset, view.pas);
      const up = (v) => Math.ceil(v * VIEW_ROUNDING) / VIEW_ROUNDING;
      const down = (v) => Math.floor(v * VIEW_ROUNDING) / VIEW_ROUNDING;
      sent.zone = [up(z[0]), down(z[1]), up(z[2]), down(z[3])];
      sent.pas = Number(view.pas.toPrecision(STEP_DIGITS));
    } else if (home) {
      sent.zone = home.zone;
      if (home.pas) sent.pas = home.pas;
    }
    return sent;
  }

  function startZone() {
    if (home) return home.zone;
    if (etat.options && etat.options.zone) return etat.options.zone;
    const margin = DEFAULT_MARGIN_KM;
    const xs = sites.map((s) => kmOf(s)[0]);
    const ys = sites.map((s) => kmOf(s)[1]);
    return [Math.min(...xs) - margin, Math.max(...xs) + margin,
            Math.min(...ys) - margin, Math.max(...ys) + margin];
  }

  // The ground's box taken in by the share GROUND_INSETS[inset] of its
  // size and by a step (the grid's last cell may pass the zone by one);
  // null without ground.
  function groundBox(inset, pas) {
    const t = etat.terrain && etat.terrain.zone;
    if (!t) return null;
    const share = GROUND_INSETS[Math.min(inset || 0, GROUND_INSETS.length - 1)];
    const dx = (t[1] - t[0]) * share + (pas || 0), dy = (t[3] - t[2]) * share + (pas || 0);
    return [t[0] + dx, t[1] - dx, t[2] + dy, t[3] - dy];
  }

  // A zone within the ground, never empty: a view wholly off the ground
  // keeps the ground's edge nearest to it.
  function groundClipped(zone, inset, pas) {
    const g = groundBox(inset, pas);
    if (!g) return zone;
    const clip = (lo, hi, glo, ghi) => {
      let a = Math.max(lo, glo), b = Math.min(hi, ghi);
      if (!(a < b)) {
        const width = Math.min(hi - lo, ghi - glo);
        if (hi <= glo) [a, b] = [glo, glo + width];
        else [a, b] = [ghi - width, ghi];
      }
      return [a, b];
    };
    return clip(zone[0], zone[1], g[0], g[1]).concat(clip(zone[2], zone[3], g[2], g[3]));
  }

  // A point kept within the ground's box.
  function onGround(km) {
    const g = groundBox(0);
    if (!g) return km;
    return [Math.min(Math.max(km[0], g[0]), g[1]), Math.min(Math.max(km[1], g[2]), g[3])];
  }

  function bounds(zone) {
    return L.latLngBounds([zone[2], zone[0]], [zone[3], zone[1]]);
  }

  // The frame's km from the file's coordinates: on the plane they are
  // the same; elsewhere found from /api/position by Newton's steps on
  // its answer, from the site's last known place.
  async function placeTyped(site, from) {
    if (kind() === 'km') return [site.x, site.y];
    const at = async (km) => {
      const r = await post('/api/position', {km});
      if (!r.ok) throw new Error((await answerOf(r)).erreur);
      return (await r.json()).coordonnees;
    };
    let km = from.slice();
    const probe = PROBE_KM;
    for (let step = 0; step < NEWTON_STEPS; ++step) {
      const c = await at(km);
      const cx = await at([km[0] + probe, km[1]]);
      const cy = await at([km[0], km[1] + probe]);
      const a = (cx[0] - c[0]) / probe, b = (cy[0] - c[0]) / probe;
      const d = (cx[1] - c[1]) / probe, e = (cy[1] - c[1]) / probe;
      const det = a * e - b * d;
      if (!isFinite(det) || det === 0) break;
      const r0 = site.x - c[0], r1 = site.y - c[1];
      km = [km[0] + (e * r0 - b * r1) / det, km[1] + (a * r1 - d * r0) / det];
    }
    return km;
  }

  // ---- Undo and redo: the sites and the options, whole.

  function snapshot() {
    return JSON.stringify({sites, asked, chosen});
  }

  function restore(text) {
    const s = JSON.parse(text);
    sites = s.sites;
    asked = s.asked;
    chosen = Math.min(s.chosen, sites.length - 1);
  }

  function change(apply) {
    // A refusal's mark holds until the next change.
    markField(null);
    undone.push(snapshot());
    if (undone.length > MOST_KEPT_STEPS) undone.shift();
    redone.length = 0;
    apply();
    refresh();
  }

  function undo() {
    if (!undone.length) return;
    redone.push(snapshot());
    restore(undone.pop());
    refresh();
  }

  function redo() {
    if (!redone.length) return;
    undone.push(snapshot());
    restore(redone.pop());
    refresh();
  }

  function refresh() {
    drawMarkers();
    showSite();
    showOptions();
    $('annuler').disabled = !undone.length;
    $('refaire').disabled = !redone.length;
    keep();
    requestMap();
    if (lastPoint) requestCell(lastPoint);
  }

  // ---- The page's state in the browser's storage, per server and ANTENNES

  function storageKey() {
    return 'planificateur ' + location.host + ' ' + etat.antennes;
  }

  // What the server started with: a state kept from another start (the
  // file edited since, other options) is not put back over it.
  function startText() {
    return JSON.stringify({sites: etat.sites, options: etat.options});
  }

  function keep() {
    try {
      localStorage.setItem(storageKey(), JSON.stringify({
        depart: startText(), sites, asked, chosen, view, undone, redone, savedSites}));
    } catch (e) {
      // No storage (private mode, full): the page works without it.
    }
  }

  function restoreKept() {
    let kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(storageKey()) || 'null');
    } catch (e) {
      kept = null;
    }
    if (!kept || kept.depart !== startText() || !Array.isArray(kept.sites)) return false;
    sites = kept.sites;
    asked = kept.asked || {};
    chosen = Math.min(Number.isInteger(kept.chosen) ? kept.chosen : 0, sites.length - 1);
    view = kept.view && Array.isArray(kept.view.wanted) ? kept.view : null;
    undone.push(...(kept.undone || []));
    redone.push(...(kept.redone || []));
    if (typeof kept.savedSites === 'string') savedSites = kept.savedSites;
    return true;
  }

  function sitesText(list) {
    return JSON.stringify(list.map(fieldsOf));
  }

  // Edits not yet downloaded as an ANTENNES.
  function unsaved() {
    return etat !== null && sitesText(sites) !== savedSites;
  }

  // ---- The map

  // The preview first, then the full map in its place: one request at a
  // time, since a newer map of this page cancels its older one.
  function requestMap() {
    if (mapping) mapping.abort();
    const control = mapping = new AbortController();
    if (!activeSites().length) {
      say('aucune antenne active : pas de carte');
      document.body.dataset.calcul = '';
      for (const layer of [overlay, relief, contour]) if (layer) layer.remove();
      overlay = relief = contour = null;
      shown = null;
      showCommand();
      return;
    }
    const body = {sites: sentSites(), options: sentOptions()};
    // Busy until the full map is shown (the pointer says so).
    document.body.dataset.calcul = '1';
    (async () => {
      let apercu = PREVIEW_STEP;
      // A preview left on screen by a full map that failed gives way to
      // the last full map again: the map on screen is the one the files
      // and the command line are of.
      const back = async () => {
        if (apercu === 1 && shown && shown.answer && !control.signal.aborted)
          await showMap(shown.answer, shown.body.options, 1);
      };
      for (apercu of [PREVIEW_STEP, 1]) {
        let response;
        try {
          response = await post('/api/carte', Object.assign({apercu}, body), control.signal);
        } catch (e) {
          if (e.name !== 'AbortError') {
            say('serveur injoignable');
            document.body.dataset.calcul = '';
          }
          return;
        }
        const answer = await answerOf(response);
        // A newer map of this page took this one's place: it runs.
        if (control.signal.aborted) return;
        if (response.status === 409) {
          await back();
          say('carte annulée par une demande plus récente d\'une autre page sur ce serveur : ' +
              'déplacez la vue ou modifiez un champ pour la redemander');
          document.body.dataset.calcul = '';
          return;
        }
        if (!response.ok) {
          // A view clipped to the ground's box with a corner still off
          // the ground: the box taken in further.
          const onZone = answer.champ === 'zone' || /zone/.test(answer.erreur || '');
          if (response.status === 422 && onZone && view && view.inset < GROUND_INSETS.length - 1 &&
              etat.terrain) {
            view.inset += 1;
            requestMap();
            return;
          }
          await back();
          refused(answer, 'carte refusée (' + response.status + ')');
          document.body.dataset.calcul = '';
          return;
        }
        await showMap(answer, body.options, apercu);
        if (control.signal.aborted) return;
        if (apercu === 1) {
          shown = {body, commande: answer.commande || '', answer};
          showCommand();
        }
      }
      say('');
      markField(null);
      document.body.dataset.calcul = '';
    })();
  }

  // The command line that writes the map shown in full.
  function showCommand() {
    $('commande').value = shown ? shown.commande : '';
    $('copier-commande').disabled = !(shown && shown.commande);
  }

  // The cells' outer edges: the answer's, or as the grid lies them out:
  // W columns of the step from xmin, H rows down from ymax.  A server
  // that tells neither the grid nor its step at start gives the zone's
  // width over W, within a cell of it.
  function edgesOf(answer, options, apercu, image) {
    if (answer.grille && answer.grille.zone) return answer.grille.zone;
    const zone = options.zone || startZone();
    const known = options.pas || (etat.options && etat.options.pas);
    const step = known ? known * apercu : (zone[1] - zone[0]) / image.naturalWidth;
    return [zone[0], zone[0] + image.naturalWidth * step,
            zone[3] - image.naturalHeight * step, zone[3]];
  }

  // Resolves once the map's picture is on the map.
  function showMap(answer, options, apercu) {
    const image = new Image();
    const pictured = new Promise((resolve) => {
      image.onload = resolve;
      image.onerror = resolve;
    }).then(() => {
      if (!image.naturalWidth) {
        say('image de carte illisible');
        return;
      }
      const edges = bounds(edgesOf(answer, options, apercu, image));
      if (overlay) overlay.remove();
      overlay = L.imageOverlay(image.src, edges, {className: 'couche-carte couverture', opacity: MAP_OPACITY,
                                                  interactive: false, pane: 'couverture'}).addTo(map);
      if (relief) relief.remove();
      relief = answer.relief
        ? L.imageOverlay('data:image/png;base64,' + answer.relief, edges,
                         {className: 'couche-carte relief', interactive: false, pane: 'relief'})
          .addTo(map)
        : null;
    });
    image.src = 'data:image/png;base64,' + answer.png;
    if (contour) contour.remove();
    contour = Array.isArray(answer.contour)
      ? L.polyline(answer.contour.map((line) => line.map((p) => [p[1], p[0]])),
                   {color: '#111', weight: 1.5, interactive: false}).addTo(map)
      : null;
    showSummary(answer);
    if (answer.classes) showKey(answer.classes);
    return pictured;
  }

  function showSummary(answer) {
    const out = $('resume');
    const warnings = Array.isArray(answer.avertissements) ? answer.avertissements : [];
    $('avertissements').replaceChildren(...warnings.map((w) => element('li', w)));
    $('avertissements').hidden = !warnings.length;
    if (answer.resume) {
      out.textContent = answer.resume;
      return;
    }
    const d = answer.decompte;
    if (!d) {
      out.textContent = '';
      return;
    }
    const share = (n) => (d.cellules ? (100 * n / d.cellules).toFixed(1) : '0') + ' %';
    const lines = ['Couverture au seuil : ' + d.couvertes + ' cellules sur ' + d.cellules +
                   ' (' + share(d.couvertes) + ')'];
    (d.par_antenne || []).forEach((n, i) => lines.push('  antenne ' + (i + 1) + ' : ' + n +
                                                       ' cellules (' + share(n) + ')'));
    out.textContent = lines.join('\n');
  }

  function showKey(classes) {
    const box = legend.getContainer();
    box.replaceChildren(element('strong', 'Puissance reçue'));
    for (const c of classes) {
      const row = element('div');
      const swatch = element('span', null, 'teinte');
      swatch.style.background = c.couleur;
      row.append(swatch, element('span', c.texte));
      box.append(row);
    }
    box.hidden = false;
  }

  // ---- The view: after a pan or a zoom, the map of what is seen.

  function viewChanged() {
    const b = map.getBounds();
    const wanted = [b.getWest(), b.getEast(), b.getSouth(), b.getNorth()];
    const size = map.getSize();
    // About a cell a screen pixel, within the server's bound.
    let pas = (b.getEast() - b.getWest()) / Math.max(1, size.x);
    const zone = groundClipped(wanted, 0, pas);
    const cells = Math.ceil((zone[1] - zone[0]) / pas) * Math.ceil((zone[3] - zone[2]) / pas);
    if (cells > MOST_CELLS) pas *= Math.sqrt(cells / MOST_CELLS) * STEP_MARGIN;
    view = {wanted, pas, inset: 0};
    keep();
    requestMap();
  }

  // ---- Markers

  function arrowLength() {
    const c = map.getSize().divideBy(2);
    const a = map.containerPointToLatLng(c);
    const b = map.containerPointToLatLng(c.add([ARROW_PIXELS, 0]));
    return b.lng - a.lng;
  }

  function tipOf(km, azimuth) {
    const r = arrowLength();
    const t = azimuth * Math.PI / 180;
    return L.latLng(km[1] + r * Math.cos(t), km[0] + r * Math.sin(t));
  }

  // The sites at one place (a mast's sectors), by the index of each.
  function mastOf(i) {
    const km = kmOf(sites[i]);
    return sites.map((t, k) => k).filter((k) => kmOf(sites[k])[0] === km[0] &&
                                                kmOf(sites[k])[1] === km[1]);
  }

  // A mast's marker: all its sites' numbers, each switched-off one struck.
  function siteIcon(mast) {
    const label = element('span');
    mast.forEach((k, n) => {
      if (n) label.append('·');
      label.append(element('span', k + 1, sites[k].actif === false ? 'eteinte' : ''));
    });
    const width = 10 + 8 * label.textContent.length;
    let className = 'site';
    if (mast.includes(chosen)) className += ' choisi';
    if (mast.every((k) => sites[k].actif === false)) className += ' eteint';
    return L.divIcon({html: label, className, iconSize: [Math.max(18, width), 18]});
  }

  // Whether the last press on the map held the key that drags one sector
  // of a mast alone: Alt (Leaflet drags nothing with Shift held).
  let alone = false;
  // The pointer where the last press began and where it is now (client
  // pixels): a marker dropped where the pointer was let go, not where
  // Leaflet's last frame had drawn it (a frame behind a quick release).
  let pressAt = null;
  let pointerAt = null;

  function droppedAt(startLatLng, marker) {
    if (!pressAt || !pointerAt) return marker.getLatLng();
    const from = map.latLngToContainerPoint(startLatLng);
    return map.containerPointToLatLng(from.add([pointerAt[0] - pressAt[0], pointerAt[1] - pressAt[1]]));
  }

  function drawMarkers() {
    for (const m of markers) {
      if (m.site) m.site.remove();
      m.tip.remove();
      m.line.remove();
    }
    markers.length = 0;
    const masts = [];
    sites.forEach((s, i) => {
      const mast = mastOf(i);
      if (mast[0] === i) masts.push(mast);
      const km = kmOf(s);
      const at = L.latLng(km[1], km[0]);
      const tipAt = tipOf(km, s.azimut);
      const off = s.actif === false;
      const line = L.polyline([at, tipAt], {color: off ? '#888' : '#d40', weight: 2,
                                            dashArray: off ? '4 4' : null, interactive: false}).addTo(map);
      const tip = L.marker(tipAt, {icon: L.divIcon({className: 'pointe' + (off ? ' eteinte' : ''),
                                                    iconSize: [10, 10]}),
                                   draggable: true, keyboard: false,
                                   title: 'azimut du site ' + (i + 1)}).addTo(map);
      tip.getElement().dataset.pointe = String(i + 1);
      let tipStart = tipAt;
      tip.on('dragstart', () => {
        tipStart = tip.getLatLng();
      });
      tip.on('drag', () => line.setLatLngs([kmLatLng(kmOf(sites[i])), tip.getLatLng()]));
      tip.on('dragend', () => turned(i, droppedAt(tipStart, tip)));
      markers[i] = {site: null, tip, line};
    });
    for (const mast of masts) {
      const km = kmOf(sites[mast[0]]);
      const site = L.marker(kmLatLng(km), {icon: siteIcon(mast), draggable: true, keyboard: false,
                                           title: 'site ' + mast.map((k) => k + 1).join(', ') +
                                             (mast.length > 1 ? ' (Alt + glisser : le site choisi seul)' : '')})
        .addTo(map);
      site.getElement().dataset.site = mast.map((k) => k + 1).join(' ');
      // Which sites a drag moves: the whole mast, or with Alt its chosen
      // sector (else its top one) alone.
      let moving = mast;
      let siteStart = kmLatLng(km);
      site.on('click', () => choose(mast.includes(chosen) && mast.length > 1
        ? mast[(mast.indexOf(chosen) + 1) % mast.length] : mast[0]));
      site.on('dragstart', () => {
        siteStart = site.getLatLng();
        moving = alone && mast.length > 1 ? [mast.includes(chosen) ? chosen : mast[mast.length - 1]] : mast;
      });
      site.on('drag', () => {
        const p = site.getLatLng();
        for (const k of moving) {
          const t = tipOf([p.lng, p.lat], sites[k].azimut);
          markers[k].tip.setLatLng(t);
          markers[k].line.setLatLngs([p, t]);
        }
      });
      site.on('dragend', () => moved(moving, droppedAt(siteStart, site)));
      for (const k of mast) markers[k].site = site;
    }
  }

  function kmLatLng(km) {
    return L.latLng(km[1], km[0]);
  }

  function placeTips() {
    markers.forEach((m, i) => {
      const t = tipOf(kmOf(sites[i]), sites[i].azimut);
      m.tip.setLatLng(t);
      m.line.setLatLngs([kmLatLng(kmOf(sites[i])), t]);
    });
  }

  // The sites dragged to a place: kept on the ground, their own
  // coordinates from the server's frame.
  async function moved(which, at) {
    const km = onGround([at.lng, at.lat]);
    let place = {coordonnees: km, km};
    // Busy from the drop: the new place is asked before the map.
    document.body.dataset.calcul = '1';
    const failed = (text) => {
      say(text);
      drawMarkers();
      document.body.dataset.calcul = '';
    };
    if (!positionsMissing) {
      try {
        const r = await post('/api/position', {km});
        if (r.status === 404) positionsMissing = true;
        else if (!r.ok) {
          const answer = await answerOf(r);
          failed(answer.erreur || 'position refusée');
          return;
        } else place = await r.json();
      } catch (e) {
        failed('serveur injoignable');
        return;
      }
    }
    change(() => {
      for (const i of which)
        sites[i] = Object.assign({}, sites[i], {x: place.coordonnees[0], y: place.coordonnees[1],
                                                km: place.km});
      if (!which.includes(chosen)) chosen = which[0];
    });
  }

  function turned(i, tip) {
    const km = kmOf(sites[i]);
    let deg = Math.atan2(tip.lng - km[0], tip.lat - km[1]) * 180 / Math.PI;
    // Whole tenths of a degree, clockwise from north, within [0, 360).
    deg = Math.round(((deg % 360) + 360) % 360 * 10) / 10;
    if (deg >= 360) deg = 0;
    change(() => {
      sites[i] = Object.assign({}, sites[i], {azimut: deg});
      chosen = i;
    });
  }

  function choose(i) {
    chosen = i;
    drawMarkers();
    showSite();
  }

  // ---- The site's panel

  function coordinateLabels() {
    switch (kind()) {
      case 'geo': return ['latitude (°)', 'longitude (°)'];
      case 'crs': return ['x (' + ((etat.repere && etat.repere.crs) || 'CRS') + ')',
                          'y (' + ((etat.repere && etat.repere.crs) || 'CRS') + ')'];
      default: return ['x (km)', 'y (km)'];
    }
  }

  // A float field as ANTENNES would have typed it: the fewest digits
  // that give the same float back (the server stores floats).
  function floatText(v) {
    if (typeof v !== 'number') return v;
    for (let digits = 1; digits < 10; ++digits) {
      const t = Number(v.toPrecision(digits));
      if (Math.fround(t) === Math.fround(v)) return t;
    }
    return v;
  }

  // The bounds the server refuses beyond (/api/etat's "bornes") of a
  // map's option, or of a site's field: the site's own z and loss named
  // apart from the mobile's.
  function boundsOf(name, ofSite) {
    const all = etat.bornes || {};
    if (ofSite && all[name + '_site']) return all[name + '_site'];
    if (ofSite && (name === 'z' || name === 'perte')) return null;
    return all[name] || null;
  }

  function numberField(form, id, label, value, commit, bound) {
    const l = element('label', label);
    l.htmlFor = id;
    const input = document.createElement('input');
    input.id = id;
    input.type = 'text';
    input.inputMode = 'decimal';
    input.value = value === undefined || value === null ? '' : String(value);
    if (bound) input.title = 'de ' + bound.min + ' à ' + bound.max;
    if (id === marked) input.classList.add('faux');
    input.addEventListener('change', () => {
      const text = input.value.trim();
      const n = Number(text.replace(',', '.'));
      if (!DECIMAL.test(text) || !isFinite(n)) {
        input.classList.add('faux');
        say(label + ' : nombre attendu');
        return;
      }
      if (bound && (n < bound.min || n > bound.max)) {
        input.classList.add('faux');
        say(label + ' : de ' + bound.min + ' à ' + bound.max + ' attendu, ' + text + ' lu');
        return;
      }
      input.classList.remove('faux');
      commit(n);
    });
    form.append(l, input);
    return input;
  }

  function selectField(form, id, label, choices, value, commit) {
    const l = element('label', label);
    l.htmlFor = id;
    const select = document.createElement('select');
    select.id = id;
    for (const [v, text] of choices) {
      const o = element('option', text);
      o.value = String(v);
      select.append(o);
    }
    select.value = String(value);
    select.addEventListener('change', () => commit(select.value));
    form.append(l, select);
    return select;
  }

  function showSite() {
    const pick = $('site-choix');
    pick.replaceChildren(...sites.map((s, i) => {
      const o = element('option', 'site ' + (i + 1) + (s.actif === false ? ' (éteint)' : ''));
      o.value = String(i);
      return o;
    }));
    const form = $('site-champs');
    form.replaceChildren();
    const has = chosen >= 0 && chosen < sites.length;
    for (const id of ['site-actif', 'site-copier', 'site-supprimer']) $(id).disabled = !has;
    $('site-titre').textContent = has ? String(chosen + 1) : '';
    if (!has) return;
    pick.value = String(chosen);
    const s = sites[chosen];
    const i = chosen;
    const set = (field) => (v) => change(() => {
      sites[i] = Object.assign({}, sites[i], {[field]: v});
    });
    const [xl, yl] = coordinateLabels();
    const typed = (field) => async (v) => {
      const next = Object.assign({}, sites[i], {[field]: v});
      document.body.dataset.calcul = '1';
      try {
        next.km = await placeTyped(next, kmOf(sites[i]));
      } catch (e) {
        say(e.message);
        document.body.dataset.calcul = '';
        return;
      }
      change(() => {
        sites[i] = next;
      });
    };
    const field = (name, label, value, commit) =>
      numberField(form, 'champ-' + name, label, value, commit, boundsOf(name, true));
    field('x', xl, coordinateText(s.x), typed('x'));
    field('y', yl, coordinateText(s.y), typed('y'));
    field('z', 'z (km)', floatText(s.z), set('z'));
    field('azimut', 'azimut (°)', floatText(s.azimut), set('azimut'));
    field('tilt', 'tilt (°)', floatText(s.tilt), set('tilt'));
    field('frequence', 'fréquence (MHz)', floatText(s.frequence), set('frequence'));
    field('puissance', 'puissance (W)', floatText(s.puissance), set('puissance'));
    field('perte', 'perte (dB)', floatText(s.perte), set('perte'));
    form.append(element('label', 'diagrammes'), element('span', s.fichier));
    const patterns = etat.diagrammes && etat.diagrammes[s.fichier];
    if (patterns) {
      selectField(form, 'champ-numero', 'antenne',
                  patterns.map((p) => [p.numero, p.numero + ' — ' + p.nom]), s.numero,
                  (v) => set('numero')(Number(v)));
      // The pattern's whole name on its own lines, never cut by the list.
      const named = patterns.find((p) => p.numero === s.numero);
      form.append(element('span', named ? named.nom : '', 'nom-diagramme'));
    } else {
      field('numero', 'antenne n°', s.numero, set('numero'));
    }
    $('site-etat').hidden = s.actif !== false;
    $('section-site').classList.toggle('eteint', s.actif === false);
    $('site-actif').textContent = s.actif === false ? 'Activer' : 'Désactiver';
  }

  // ---- The map's options

  function startOption(name) {
    return etat.options ? etat.options[name] : undefined;
  }

  function optionValue(name) {
    return name in asked ? asked[name] : startOption(name);
  }

  function setOption(name, value) {
    change(() => {
      asked = Object.assign({}, asked, {[name]: value});
    });
  }

  function showOptions() {
    const form = $('options-champs');
    form.replaceChildren();
    if (startOption('modele') !== undefined) {
      selectField(form, 'option-modele', 'modèle', modelChoices(), optionValue('modele'),
                  (v) => setOption('modele', v));
      const about = (etat.modeles || []).find((m) => m.nom === optionValue('modele'));
      if (about && about.description) $('option-modele').title = about.description;
    }
    if (startOption('arriere') !== undefined)
      selectField(form, 'option-arriere', 'moitié arrière', BACK_HALVES, optionValue('arriere'),
                  (v) => setOption('arriere', v));
    const option = (name, label, value) => numberField(form, 'option-' + name, label, value,
                                                       (v) => setOption(name, v), boundsOf(name, false));
    option('seuil', 'seuil (dBm)', optionValue('seuil'));
    option('z', 'z du mobile (km)', floatText(optionValue('z')));
    option('gain', 'gain du mobile (dB)', floatText(optionValue('gain')));
    option('perte', 'perte du mobile (dB)', floatText(optionValue('perte')));
    showItm();
  }

  // The models the server takes (its "modeles", in --help's order), those
  // that read the ground only when it has one.
  function modelChoices() {
    return (Array.isArray(etat.modeles) ? etat.modeles : [])
      .filter((m) => !m.terrain || etat.terrain)
      .map((m) => [m.nom, m.nom]);
  }

  function showItm() {
    const box = $('itm-champs');
    const start = startOption('itm');
    box.hidden = !start || optionValue('modele') !== 'itm';
    box.replaceChildren(element('legend', 'Paramètres ITM'));
    if (box.hidden) return;
    const now = Object.assign({}, start, asked.itm || {});
    const setItm = (name) => (v) => change(() => {
      asked = Object.assign({}, asked, {itm: Object.assign({}, asked.itm || {}, {[name]: v})});
    });
    // The percentages the variability mode reads, said beside each.
    const pair = typeof now.fiabilite === 'number' || typeof now.confiance === 'number';
    const uses = itmUses(now.variabilite, pair);
    const order = Object.keys(ITM_LABELS).filter((n) => n in start)
      .concat(Object.keys(start).filter((n) => !(n in ITM_LABELS)));
    for (const name of order) {
      const unit = ITM_UNITS[name] ? ' (' + ITM_UNITS[name] + ')' : '';
      const label = ITM_LABELS[name] || name;
      if (ITM_CHOICES[name]) {
        const choices = ITM_CHOICES[name].map((v, k) => [name === 'climat' ? k + 1 : v,
                                                         ITM_CHOICE_TEXTS[v] || v]);
        selectField(box, 'itm-' + name, label, choices, now[name],
                    (v) => setItm(name)(name === 'climat' ? Number(v) : v));
      } else if (now[name] === null || typeof now[name] === 'number') {
        const input = numberField(box, 'itm-' + name, label + unit, now[name], setItm(name),
                                  boundsOf(name, false));
        if (ITM_PERCENTAGES.has(name)) {
          const used = uses.has(name);
          const l = input.previousElementSibling;
          const either = name === 'fiabilite' || name === 'confiance';
          let note = used ? ' employé (mode ' + now.variabilite + ')'
                          : ' inemployé (mode ' + now.variabilite + ')';
          if (!pair && either) note = ' à la place des trois';
          else if (pair && !either) note = ' remplacé par fiabilité et confiance';
          l.classList.toggle('inemploye', !used);
          l.append(element('small', note));
          input.dataset.employe = used ? '1' : '0';
        }
      }
    }
  }

  // ---- A cell

  function requestCell(km) {
    lastPoint = km;
    if (celling) celling.abort();
    const control = celling = new AbortController();
    if (!activeSites().length) return;
    const body = {sites: sentSites(), options: sentOptions(), point: km};
    (async () => {
      try {
        let response = await post('/api/cellule', body, control.signal);
        let answer = await answerOf(response);
        // A server that takes the point with its height: the options' z.
        if (response.status === 400 && /\[x, y, z\]/.test(answer.erreur || '')) {
          const z = optionValue('z');
          response = await post('/api/cellule', Object.assign({}, body, {point: km.concat([z])}),
                                control.signal);
          answer = await answerOf(response);
        }
        if (control.signal.aborted) return;
        if (!response.ok) {
          refused(answer, 'cellule refusée (' + response.status + ')');
          return;
        }
        showCell(answer, km);
      } catch (e) {
        if (e.name !== 'AbortError') say('serveur injoignable');
      }
    })();
  }

  function rowsOf(answer) {
    if (answer.entetes) return answer;
    // Rows as points writes them, its header first: cut at its separator.
    const lines = answer.lignes || [];
    const split = (line) => line.split(',');
    const rows = lines.slice(1).map(split);
    const best = typeof answer.meilleure === 'string' ? lines.indexOf(answer.meilleure) - 1 : -1;
    return {entetes: lines.length ? split(lines[0]) : [], lignes: rows,
            meilleure: best >= 0 ? best : null};
  }

  let profileUrl = null;

  // The cell's place: the frame's km and, on the earth, the sites' own
  // coordinates of the mobile (its "A,B,z" as points takes it), rounded.
  function cellTitle(answer, km) {
    let text = kmText(km);
    const given = typeof answer.mobile === 'string' ? answer.mobile.split(',').map(Number) : [];
    if (kind() !== 'km' && given.length >= 2 && given.every(isFinite)) {
      const degrees = kind() === 'geo' ? '°' : '';
      text += ' · ' + coordinateText(given[0]) + degrees + ', ' + coordinateText(given[1]) + degrees;
    }
    return text;
  }

  let cellMarker = null;

  function showCell(answer, km) {
    if (cellMarker) cellMarker.remove();
    const at = answer.km || km;
    cellMarker = L.circleMarker([at[1], at[0]], {radius: 5, color: '#000', weight: 2,
                                                 fillColor: '#fff', fillOpacity: 1,
                                                 interactive: false}).addTo(map);
    $('section-cellule').hidden = false;
    $('cellule-titre').textContent = cellTitle(answer, at);
    const cell = rowsOf(answer);
    // The rows of points turned on their side: a column per antenna and a
    // line per field, so that every field fits the panel's width.
    const table = $('cellule-table');
    const head = element('tr');
    head.append(element('th', 'antenne'));
    const numbered = cell.entetes.indexOf('antenne');
    cell.lignes.forEach((row, i) => head.append(element('th', numbered >= 0 ? row[numbered] : i + 1,
                                                        i === cell.meilleure ? 'meilleure' : '')));
    table.tHead.replaceChildren(head);
    table.tBodies[0].replaceChildren(...cell.entetes.map((name, f) => {
      const tr = element('tr');
      tr.dataset.champ = name;
      tr.append(element('th', name));
      cell.lignes.forEach((row, i) => tr.append(element('td', row[f],
                                                        i === cell.meilleure ? 'meilleure' : '')));
      return tr;
    }));
    const img = $('cellule-profil');
    if (profileUrl) URL.revokeObjectURL(profileUrl);
    profileUrl = null;
    if (answer.profil) {
      profileUrl = URL.createObjectURL(new Blob([answer.profil], {type: 'image/svg+xml'}));
      img.src = profileUrl;
      $('profil-grand-image').src = profileUrl;
      $('profil-cadre').hidden = false;
    } else {
      img.removeAttribute('src');
      $('profil-cadre').hidden = true;
    }
  }

  // ---- Files

  // A file of the map shown in full, at its zone, step and options: the
  // one the shown command line writes.  Busy until it comes, with a
  // cancel; a newer download takes the older one's place.
  async function download(format) {
    if (!shown) {
      say('aucune carte affichée : attendez la carte pour la télécharger');
      return;
    }
    if (downloading) downloading.abort();
    const control = downloading = new AbortController();
    const body = {sites: shown.body.sites, options: shown.body.options, format};
    const button = $('telecharger-' + format);
    const busy = (on) => {
      button.classList.toggle('occupe', on);
      button.setAttribute('aria-busy', on ? 'true' : 'false');
      if (downloading === control) $('telecharger-annuler').hidden = !on;
    };
    for (const b of $('telechargements').querySelectorAll('button.occupe')) {
      b.classList.remove('occupe');
      b.setAttribute('aria-busy', 'false');
    }
    busy(true);
    say('fichier ' + button.textContent + ' en préparation…', true);
    const finish = (text, info) => {
      busy(false);
      if (downloading === control) downloading = null;
      say(text, info);
    };
    let response, blob;
    try {
      response = await post('/api/telecharger', body, control.signal);
      if (!response.ok) {
        const answer = await answerOf(response);
        if (control.signal.aborted) return;
        finish(response.status === 404 ? 'téléchargement indisponible sur ce serveur'
                                       : answer.erreur || 'fichier refusé');
        markField(answer.champ || null, answer.erreur || '');
        return;
      }
      blob = await response.blob();
    } catch (e) {
      if (control.signal.aborted) {
        busy(false);
        if (downloading === null || downloading === control) {
          downloading = null;
          say('téléchargement annulé', true);
        }
        return;
      }
      finish('serveur injoignable');
      return;
    }
    if (control.signal.aborted) return;
    finish('');
    if (format === 'antennes') {
      savedSites = JSON.stringify(body.sites);
      keep();
    }
    const named = /filename="([^"]+)"/.exec(response.headers.get('Content-Disposition') || '');
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = named ? named[1] : (format === 'antennes' ? etat.nom || 'antennes.txt'
                                                           : 'carte.' + format);
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  function cancelDownload() {
    if (!downloading) return;
    const control = downloading;
    downloading = null;
    control.abort();
    $('telecharger-annuler').hidden = true;
    for (const b of $('telechargements').querySelectorAll('button.occupe')) {
      b.classList.remove('occupe');
      b.setAttribute('aria-busy', 'false');
    }
    say('téléchargement annulé', true);
  }

  function showDownloads() {
    const box = $('telechargements');
    box.replaceChildren();
    const earth = kind() !== 'km';
    for (const [format, text] of DOWNLOADS) {
      if (EARTH_ONLY.has(format) && !earth) continue;
      const b = element('button', text);
      b.type = 'button';
      b.id = 'telecharger-' + format;
      b.addEventListener('click', () => download(format));
      box.append(b);
    }
    const cancel = element('button', 'Annuler le téléchargement');
    cancel.type = 'button';
    cancel.id = 'telecharger-annuler';
    cancel.hidden = true;
    cancel.addEventListener('click', cancelDownload);
    box.append(cancel);
  }

  // ---- Controls on the map

  function scaleControl() {
    const Scale = L.Control.extend({
      options: {position: 'bottomleft'},
      onAdd() {
        this.box = element('div', null, 'echelle');
        this.bar = element('div');
        this.text = element('span');
        this.box.append(this.text, this.bar);
        map.on('zoomend moveend resize', () => this.update());
        return this.box;
      },
      update() {
        const kmPerPixel = arrowLength() / ARROW_PIXELS;
        const most = SCALE_PIXELS * kmPerPixel;
        const power = Math.pow(10, Math.floor(Math.log10(most)));
        const nice = [5, 2, 1].map((k) => k * power).find((v) => v <= most) || power;
        this.bar.style.width = Math.round(nice / kmPerPixel) + 'px';
        this.text.textContent = nice >= 1 ? nice + ' km' : Math.round(nice * 1000) + ' m';
      },
    });
    const s = new Scale();
    s.addTo(map);
    s.update();
  }

  function positionControl() {
    const Position = L.Control.extend({
      options: {position: 'bottomright'},
      onAdd() {
        this.box = element('div', '', 'position');
        return this.box;
      },
    });
    const p = new Position();
    p.addTo(map);
    let waiting = null;
    let latest = null;
    let shownKm = '';
    const ground = async () => {
      waiting = null;
      if (positionsMissing || !latest) return;
      const km = latest;
      try {
        const r = await post('/api/position', {km});
        if (r.status === 404) {
          positionsMissing = true;
          return;
        }
        if (!r.ok || km !== latest) return;
        const a = await r.json();
        let text = shownKm;
        if (a.latlon) {
          text += ' · ' + a.latlon[0].toFixed(DEGREE_DECIMALS) + '°, ' +
                  a.latlon[1].toFixed(DEGREE_DECIMALS) + '°';
        }
        if (a.sol_m !== null && a.sol_m !== undefined) text += ' · sol ' + a.sol_m.toFixed(1) + ' m';
        p.box.textContent = text;
      } catch (e) {
        // The readout waits for the next move.
      }
    };
    map.on('mousemove', (e) => {
      latest = [e.latlng.lng, e.latlng.lat];
      shownKm = kmText(latest);
      p.box.textContent = shownKm;
      if (!waiting) waiting = setTimeout(ground, POSITION_EVERY_MS);
    });
  }

  function legendControl() {
    const Legend = L.Control.extend({
      options: {position: 'topright'},
      onAdd() {
        const box = element('div', null, 'legende');
        box.id = 'legende';
        box.hidden = true;
        return box;
      },
    });
    legend = new Legend();
    legend.addTo(map);
  }

  // ---- Start

  let copiedTimer = null;

  // The command copied, and said so on the button a moment.
  async function copyCommand() {
    const box = $('commande');
    const button = $('copier-commande');
    box.select();
    // The selection copied within the click itself first; the clipboard's
    // API, which wants the page focused, else.
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch (e) {
      copied = false;
    }
    if (!copied && navigator.clipboard && window.isSecureContext) {
      try {
        await navigator.clipboard.writeText(box.value);
        copied = true;
      } catch (e) {
        copied = false;
      }
    }
    button.textContent = copied ? 'Commande copiée ✓' : 'Copie impossible : Ctrl-C sur le texte choisi';
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => {
      button.textContent = 'Copier la commande';
    }, COPIED_MS);
  }

  function wire() {
    $('annuler').addEventListener('click', undo);
    $('refaire').addEventListener('click', redo);
    $('site-choix').addEventListener('change', (e) => choose(Number(e.target.value)));
    $('site-actif').addEventListener('click', () => change(() => {
      sites[chosen] = Object.assign({}, sites[chosen], {actif: sites[chosen].actif === false});
    }));
    $('site-copier').addEventListener('click', () => change(() => {
      sites.splice(chosen + 1, 0, Object.assign({}, sites[chosen]));
      chosen += 1;
    }));
    $('site-supprimer').addEventListener('click', () => change(() => {
      sites.splice(chosen, 1);
      chosen = Math.min(chosen, sites.length - 1);
    }));
    $('copier-commande').addEventListener('click', copyCommand);
    $('cellule-profil').addEventListener('click', () => $('profil-grand').showModal());
    $('profil-grand').addEventListener('click', () => $('profil-grand').close());
    // A mast's sector dragged alone: the key held as the press began.
    for (const kind of ['pointerdown', 'mousedown']) {
      document.addEventListener(kind, (e) => {
        alone = e.altKey;
        pressAt = pointerAt = [e.clientX, e.clientY];
      }, true);
    }
    for (const kind of ['pointermove', 'mousemove']) {
      document.addEventListener(kind, (e) => {
        pointerAt = [e.clientX, e.clientY];
      }, true);
    }
    window.addEventListener('beforeunload', (e) => {
      if (!unsaved()) return;
      e.preventDefault();
      e.returnValue = '';
    });
    document.addEventListener('keydown', (e) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      const inField = e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement;
      if (inField) return;
      const key = e.key.toLowerCase();
      if (key === 'z' && !e.shiftKey) {
        e.preventDefault();
        undo();
      } else if (key === 'y' || (key === 'z' && e.shiftKey)) {
        e.preventDefault();
        redo();
      }
    });
  }

  async function start() {
    wire();
    let response;
    try {
      response = await fetch('/api/etat');
    } catch (e) {
      say('serveur injoignable');
      return;
    }
    etat = await answerOf(response);
    if (!response.ok) {
      say(etat.erreur || 'état illisible');
      return;
    }
    $('fichier').textContent = etat.antennes;
    sites = (etat.sites || []).map((s) => Object.assign({actif: true}, s));
    chosen = sites.length ? 0 : -1;
    savedSites = sitesText(sites);
    home = {zone: startZone(), pas: etat.options && etat.options.pas};
    const restored = restoreKept();
    map = L.map('carte', {crs: L.CRS.Simple, minZoom: -6, maxZoom: 12, zoomSnap: 0.25,
                          attributionControl: false, zoomControl: true, boxZoom: false});
    // The pictures under the lines and markers: the relief, then the map over it.
    map.createPane('relief').style.zIndex = RELIEF_PANE_Z;
    map.createPane('couverture').style.zIndex = MAP_PANE_Z;
    legendControl();
    map.fitBounds(bounds(view ? view.wanted : home.zone), {animate: false});
    scaleControl();
    positionControl();
    showDownloads();
    refresh();
    if (restored) $('fichier').textContent = etat.antennes + ' — modifications reprises de la dernière visite';
    if (etat.classes) showKey(etat.classes);
    map.on('zoomend', placeTips);
    // Moves of the user's only: the first view is the start's zone.
    map.on('moveend', viewChanged);
    map.on('click', (e) => requestCell([e.latlng.lng, e.latlng.lat]));
    document.body.dataset.pret = '1';
  }

  document.addEventListener('DOMContentLoaded', start);
}());
