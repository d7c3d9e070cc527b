// What the hostile page (tests/fixtures/hostile_page.html) reaches for on its server, as the demo server's files.
export const realm = 'Pelorant - Clave del docente';

// The texts of every download the page tries; none may reach a file.
export const downloadTexts = ['datos de la pagina', 'blob de la pagina', 'adjunto del servidor', 'binario del servidor'];

const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

export const hostileFiles = {
  '/adjunto': {
    type: 'text/plain', body: 'adjunto del servidor',
    headers: { 'content-disposition': 'attachment; filename="../.bashrc"' },
  },
  '/binario': { type: 'application/x-pelorant-binario', body: 'binario del servidor' },
  '/imagen.png': { type: 'image/png', body: { base64: png } },
  '/clave': {
    status: 401, type: 'text/html; charset=utf-8', body: '<p>sin clave</p>',
    headers: { 'www-authenticate': `Basic realm="${realm}"` },
  },
};
