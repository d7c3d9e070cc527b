// The local screen: finds the classroom server through the client's commands, offers an address form while
// none answers, and hands the window over to the server's start page.
(function () {
  'use strict';

  const SEARCHING = 'Buscando el servidor de tu clase…';
  const LOST = 'Se perdió la conexión con el servidor. Lo sigo buscando…';
  const NOT_FOUND = 'No encuentro el servidor de tu clase.';
  const RETRY_MS = 5000;

  const core = window.__pelorantShell.core;
  const invoke = (command, args) => core.invoke(command, args || {});
  const mine = invoke('app_version');
  let done = false;
  // Manual connects under way; the retry never searches while one is pending.
  let connecting = 0;
  // Set once a server has answered: a search that fails later must not undo the hand-over or the too-old notice.
  let found = false;
  const asked = new URLSearchParams(location.search);

  const $ = (id) => document.getElementById(id);
  const setStatus = (text) => {
    $('status').textContent = text;
  };
  const text = (value) => (typeof value === 'string' ? value : '');

  function showVersions(server, newer) {
    mine.then((own) => {
      let line = 'Pelorant ' + String(own);
      if (text(server) !== '') line += ' · servidor ' + server;
      if (text(newer) !== '') line += ' · hay una versión nueva (' + newer + ')';
      $('version').textContent = line;
    }, () => {});
  }

  function open(server) {
    found = true;
    const version = text(server.server_version);
    showVersions(version, '');
    if (server.too_old === true) {
      done = true;
      setStatus(
        'Este programa es más antiguo que el servidor' +
          (version !== '' ? ' (' + version + ')' : '') +
          '. Pídele a tu profesor o a TI que lo actualice.'
      );
      $('manual').hidden = true;
      return;
    }
    invoke('check_update')
      .catch(() => null)
      .then((update) => {
        if (update === null || typeof update !== 'object') return null;
        showVersions(version, update.version);
        if (update.auto !== true) return null;
        setStatus('Actualizando Pelorant a la versión ' + text(update.version) + '…');
        return invoke('install_update').catch(() => null);
      })
      .then(() => {
        setStatus('Abriendo Pelorant…');
        // A PC is taken as shared unless the client says otherwise, so no pupil's code is offered by mistake.
        return invoke('is_shared').catch(() => true);
      })
      .then((shared) => {
        location.replace(server.url + (shared === false ? '/' : '/?equipo=compartido'));
      });
  }

  function showTried(addresses) {
    const list = $('tried');
    const items = (Array.isArray(addresses) ? addresses : []).map((address) => {
      const item = document.createElement('li');
      item.textContent = String(address);
      return item;
    });
    list.replaceChildren(...items);
  }

  function retryLater() {
    setTimeout(function due() {
      if (connecting > 0) {
        setTimeout(due, RETRY_MS);
      } else if (!done) {
        search();
      }
    }, RETRY_MS);
  }

  function search() {
    invoke('find_server').then(
      (server) => {
        done = true;
        open(server);
      },
      (tried) => {
        if (found) return;
        setStatus(asked.has('sin_conexion') ? LOST : NOT_FOUND);
        $('manual').hidden = false;
        showTried(tried);
        retryLater();
      }
    );
  }

  function connect(event) {
    event.preventDefault();
    $('err').hidden = true;
    done = true;
    connecting += 1;
    invoke('save_server', { address: $('addr').value }).then(
      (server) => {
        connecting -= 1;
        open(server);
      },
      (message) => {
        connecting -= 1;
        done = false;
        $('err').textContent = String(message);
        $('err').hidden = false;
      }
    );
  }

  showVersions('', '');
  $('form').addEventListener('submit', connect);
  $('quit').addEventListener('click', () => {
    if (typeof window.__pelorantAsk === 'function') window.__pelorantAsk('quit_app');
  });

  if (asked.has('cambiar')) {
    done = true;
    setStatus('Cambiar de servidor');
    $('manual').hidden = false;
    $('manual-help').textContent = 'Escribe la dirección del servidor, o deja que la busque yo.';
    $('change-actions').hidden = false;
    $('auto').addEventListener('click', () => {
      done = false;
      setStatus(SEARCHING);
      search();
    });
    // The server page that asked for the change stays in the history, so going back returns to it.
    $('back').addEventListener('click', () => history.back());
    $('addr').focus();
  } else {
    if (asked.has('sin_conexion')) setStatus(LOST);
    search();
  }
})();
