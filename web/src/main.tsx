import { mountApp } from '../shell/mount';
import '../styles/app.css';

mountApp(document);
